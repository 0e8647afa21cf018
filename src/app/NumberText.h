#pragma once
// Reading a number typed by the user: leading blanks, an optional sign, then the digits up to the first
// other character; no number gives 0; a value past the 32-bit range gives the nearest limit.

#include <QString>

int LeadingInt(const QString& text);
