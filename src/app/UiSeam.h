#pragma once
// The one seam through which the tool shows message boxes and runs modal dialogs. Tests install a hook
// that sees the text and gives the answer, so no real modal box ever blocks a test.

#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace ui {

enum MsgButtons { MB_OK = 0, MB_OKCANCEL = 1, MB_YESNO = 4 };
enum MsgIcon { MB_ICONNONE = 0, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30,
               MB_ICONINFORMATION = 0x40 };
enum MsgResult { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// Shows a modal message box and returns the button pressed (IDOK, IDCANCEL, IDYES, IDNO).
int MessageBox(QWidget* parent, const QString& text, const QString& caption, int buttons = MB_OK,
               int icon = MB_ICONNONE);

// A message box with the tool's own caption (language text ETC/TXCONFIG, "Configuration Tool").
int ToolMessage(QWidget* parent, const QString& text, int buttons = MB_OK, int icon = MB_ICONINFORMATION);

// Runs a dialog modally and returns its result code.
int RunModal(QDialog& dialog);

// Moves `window`, about to show, to sit centred over its owner (its parent's window, else the active window)
// while that is shown; before the main window shows (at start-up), over the splash; else in the middle of
// its screen. Message boxes are placed so; a dialog calls it from its showEvent.
void CentreOverOwner(QWidget& window);

// Asks for a file to open; empty when cancelled.
QString GetOpenFileName(QWidget* parent, const QString& filter);

// Starts a program detached from this one; false when it could not be started.
bool StartProgram(const QString& program);

using MessageBoxHook = std::function<int(const QString& text, const QString& caption, int buttons)>;
using ModalHook = std::function<int(QDialog& dialog)>;
void SetMessageBoxHook(MessageBoxHook hook);  // nullptr: real boxes again
void SetModalHook(ModalHook hook);            // nullptr: real modal loops again
void SetOpenFileHook(std::function<QString(const QString& filter)> hook);
void SetStartProgramHook(std::function<bool(const QString& program)> hook);

}  // namespace ui
