#pragma once
// Conversion between text and the locale's character set, the stand-in for the system's ANSI code page.
// Characters the character set cannot hold become '?'.

#include <QByteArray>
#include <QString>

namespace platform {

// The locale's character set name (LC_CTYPE). A plain C/POSIX locale counts as UTF-8, as it does for Qt.
QByteArray LocaleCodeSet();

QByteArray ToLocal8(const QString& text);
QString FromLocal8(const QByteArray& bytes);

// The same with a named character set (iconv names such as "ISO-8859-1").
QByteArray ToCodeSet(const QString& text, const QByteArray& codeSet);
QString FromCodeSet(const QByteArray& bytes, const QByteArray& codeSet);

// UTF-8 bytes as text, all of them: a U+FEFF at the start is a character of the text, not a byte-order mark to
// drop (QString::fromUtf8 drops it).
QString FromUtf8(const QByteArray& bytes);

// The first `maxBytes` bytes of UTF-8 text, never ending inside a character: a character that does not fit
// whole is left out. Bytes that are no UTF-8 are cut where the limit falls.
QByteArray Utf8Prefix(const QByteArray& bytes, qsizetype maxBytes);

}  // namespace platform
