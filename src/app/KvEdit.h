#pragma once
// A one-line edit that lets through only the characters of its filter mode (FilterMode below). FilterAll
// lets everything through and reports the Enter key to its owner (returnReported), before the key goes on
// its normal way.
//
// A digit is one of the ASCII digits 0 to 9; letters and digits of the modes that take them are those of
// any script. Typed characters are filtered, and pasted, dropped or input-method text is filtered the same
// way; text set by the program is shown as it is. The filter judges only text that would be inserted:
// Delete, Backspace, the cursor keys and the shortcuts (select all, copy, cut, paste, undo) work as in any
// line edit.
//
// A text limit (SetLimitText in characters, SetLimitUtf8Bytes in bytes of the text's UTF-8 form) works the
// same way: typing stops at the limit and pasted text is cut to the room left, never inside a character,
// while text set by the program is shown and kept whole, however long it is.

#include <QLineEdit>

class CKvEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CKvEdit(QWidget* parent = nullptr);

    // The filter modes, by the number m_nFilterMode holds; any other number lets everything through.
    enum FilterMode : int {
        FilterAll = 0,            // everything; Enter is reported
        FilterDialKeys = 1,       // digits # *
        FilterPathChars = 2,      // letters, digits _ - . / :
        FilterDigits = 3,         // digits
        FilterPhoneNumber = 4,    // digits +
        FilterNameChars = 5,      // letters, digits _ - . :
        FilterLettersDigits = 6,  // letters, digits
        FilterAsciiNoSpace = 7,   // printable ASCII without the space
        FilterNoSpace = 8,        // everything but the space
    };

    int m_nFilterMode = FilterAll;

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
    // Enter was pressed in FilterAll mode.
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
