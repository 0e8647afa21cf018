#pragma once
// The tool's look on the desktop: the platform's own style, with push buttons that size to their text in
// every language, keeping clear space between the text and the frame (the plain style leaves a long text,
// or one in a wide script, touching the button's edge).

#include <QIcon>

// Makes that style the application's; called once at start-up, before any window is built.
void ApplyVisualStyle();

// The tool's icon, in every size it is drawn in.
QIcon ToolIcon();
