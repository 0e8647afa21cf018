#include "app/KvEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace {

constexpr ushort kBackspace = 8;

// The digits 0 to 9 and nothing else: numbers are read back from these alone, and the file keeps them in a
// narrow form. Digits of other scripts, superscripts and fractions are no digits of a number here.
bool IsDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// The text a key press would insert into a line edit: its text when that starts with a printable character
// and Ctrl does not make the key a shortcut; nothing for editing keys (Delete carries U+007F, Backspace
// U+0008), Ctrl shortcuts (Ctrl+A carries U+0001) and keys without text (Home, End, the arrows).
QString InsertedText(const QKeyEvent* event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return QString();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier))
        return QString();
    const QChar c = text.front();
    const bool surrogatePair = c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate();
    return c.isPrint() || c.category() == QChar::Other_PrivateUse || surrogatePair ? text : QString();
}

}  // namespace

CKvEdit::CKvEdit(QWidget* parent) : QLineEdit(parent) {}

bool CKvEdit::Accepts(int mode, QChar c)
{
    const ushort u = c.unicode();
    switch (mode) {
    case FilterDialKeys:
        return IsDigit(c) || u == kBackspace || u == '#' || u == '*';
    case FilterPathChars:
        return c.isLetterOrNumber() || u == kBackspace || u == '-' || u == '.' || u == '/' || u == ':' || u == '_';
    case FilterDigits:
        return IsDigit(c) || u == kBackspace;
    case FilterPhoneNumber:
        return IsDigit(c) || u == kBackspace || u == '+';
    case FilterNameChars:
        return c.isLetterOrNumber() || u == kBackspace || u == '-' || u == '.' || u == ':' || u == '_';
    case FilterLettersDigits:
        return c.isLetterOrNumber() || u == kBackspace;
    case FilterAsciiNoSpace:
        return (u >= 0x21 && u <= 0x7E) || u == kBackspace;
    case FilterNoSpace:
        return u != ' ';
    default:
        return true;
    }
}

bool CKvEdit::Accepts(QChar c) const { return Accepts(m_nFilterMode, c); }

bool CKvEdit::Filters() const { return m_nFilterMode >= FilterDialKeys && m_nFilterMode <= FilterNoSpace; }

bool CKvEdit::Intercepts() const { return Filters() || m_nLimitText > 0 || m_nLimitBytes > 0; }

QString CKvEdit::Fitting(const QString& inserted) const
{
    QString kept = text();
    if (hasSelectedText())
        kept.remove(selectionStart(), selectedText().size());
    qsizetype chars = kept.size();
    qsizetype bytes = m_nLimitBytes > 0 ? kept.toUtf8().size() : 0;
    qsizetype n = 0;
    while (n < inserted.size()) {
        const qsizetype len =
            (inserted[n].isHighSurrogate() && n + 1 < inserted.size() && inserted[n + 1].isLowSurrogate()) ? 2 : 1;
        const qsizetype charBytes = m_nLimitBytes > 0 ? inserted.mid(n, len).toUtf8().size() : 0;
        if ((m_nLimitText > 0 && chars + len > m_nLimitText)
            || (m_nLimitBytes > 0 && bytes + charBytes > m_nLimitBytes))
            break;
        chars += len;
        bytes += charBytes;
        n += len;
    }
    return inserted.left(n);
}

QString CKvEdit::Filtered(const QString& text) const
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            // A character beyond the 16-bit range passes where the mode takes every printable character.
            if ((m_nFilterMode < FilterDialKeys || m_nFilterMode > FilterAsciiNoSpace)
                && QChar::isPrint(QChar::surrogateToUcs4(c, text[i + 1])))
                out.append(c).append(text[i + 1]);
            ++i;
            continue;
        }
        if (Accepts(c) && c.unicode() != kBackspace && c.isPrint())
            out.append(c);
    }
    return out;
}

void CKvEdit::PasteFiltered(const QString& text)
{
    if (isReadOnly())
        return;
    insert(Fitting(Filtered(text)));
}

void CKvEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (m_nFilterMode == FilterAll && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        emit returnReported();
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (!Intercepts()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        PasteFiltered(QApplication::clipboard()->text(QClipboard::Clipboard));
        event->accept();
        return;
    }
    // Only text that would be inserted is judged; every other key edits, moves or selects as it always does.
    const QString inserted = InsertedText(event);
    if (!inserted.isEmpty() && (Filtered(inserted) != inserted || Fitting(inserted).size() < inserted.size())) {
        event->accept();  // not inserted, and nothing else happens
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CKvEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    if (Intercepts()) {
        for (QAction* action : menu->actions()) {
            if (action->objectName() == QLatin1String("edit-paste")) {
                disconnect(action, &QAction::triggered, nullptr, nullptr);
                connect(action, &QAction::triggered, this,
                        [this] { PasteFiltered(QApplication::clipboard()->text(QClipboard::Clipboard)); });
            }
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void CKvEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (Intercepts() && event->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
        PasteFiltered(QApplication::clipboard()->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void CKvEdit::dropEvent(QDropEvent* event)
{
    if (Intercepts() && event->mimeData()->hasText()) {
        PasteFiltered(event->mimeData()->text());
        event->acceptProposedAction();
        return;
    }
    QLineEdit::dropEvent(event);
}

void CKvEdit::inputMethodEvent(QInputMethodEvent* event)
{
    if (Intercepts() && !event->commitString().isEmpty()) {
        QInputMethodEvent filtered(event->preeditString(), event->attributes());
        filtered.setCommitString(Fitting(Filtered(event->commitString())), event->replacementStart(),
                                 event->replacementLength());
        QLineEdit::inputMethodEvent(&filtered);
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

void CKvEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    emit killFocus();
}
