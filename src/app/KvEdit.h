#pragma once
// A one-line edit that lets through only the characters of its filter mode. Mode 0 lets everything
// through and reports the Enter key to its owner (returnReported), before the key goes on its normal way.
//
// Modes: 0 all (Enter reported); 1 digits # *; 2 letters/digits _ - . / :; 3 digits; 4 digits +;
// 5 letters/digits _ - . :; 6 letters/digits; 7 printable ASCII without space; 8 all but space;
// any other value all. A digit of modes 1, 3 and 4 is one of the ASCII digits 0 to 9; letters and digits
// of modes 2, 5 and 6 are those of any script. Typed characters are filtered, and pasted, dropped or
// input-method text is filtered the same way; text set by the program is shown as it is. The filter judges
// only text that would be inserted: Delete, Backspace, the cursor keys and the shortcuts (select all, copy,
// cut, paste, undo) work as in any line edit.
//
// A text limit (SetLimitText in characters, SetLimitUtf8Bytes in bytes of the text's UTF-8 form) works the
// same way: typing stops at the limit and pasted text is cut to the room left, never inside a character,
// while text set by the program is shown and kept whole, however long it is.

#include <QLineEdit>

class CKvEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CKvEdit(QWidget* parent = nullptr);

    int m_nFilterMode = 0;

    // Whether a typed character passes the current mode.
    bool Accepts(QChar c) const;
    static bool Accepts(int mode, QChar c);

    // The characters of `text` that the mode lets through.
    QString Filtered(const QString& text) const;

    // The most characters the user can bring the text to (0: no limit).
    void SetLimitText(int chars) { m_nLimitText = chars; }
    int LimitText() const { return m_nLimitText; }
    // The most bytes the UTF-8 form of the text can be brought to by the user (0: no limit).
    void SetLimitUtf8Bytes(int bytes) { m_nLimitBytes = bytes; }
    int LimitUtf8Bytes() const { return m_nLimitBytes; }

signals:
    // Enter was pressed in mode 0.
    void returnReported();
    // The edit lost the keyboard focus (whether or not its text changed).
    void killFocus();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool Filters() const;
    bool Intercepts() const;  // whether inserted text must pass the filter or the limit
    // The longest start of `inserted` that fits the limits in place of the selection, in whole characters.
    QString Fitting(const QString& inserted) const;
    void PasteFiltered(const QString& text);

    int m_nLimitText = 0;
    int m_nLimitBytes = 0;
};
