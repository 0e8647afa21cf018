#include "platform/ProfileFile.h"

#include "platform/FileRead.h"
#include "platform/TextCodePage.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

QByteArray TrimBlanks(const QByteArray& s)
{
    int b = 0, e = int(s.size());
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

QByteArray TrimTrailingBlanks(const QByteArray& s)
{
    int e = int(s.size());
    while (e > 0 && IsBlank(s[e - 1]))
        --e;
    return s.left(e);
}

QString TrimTrailingBlanks(const QString& s)
{
    int e = int(s.size());
    while (e > 0 && s[e - 1].unicode() < 0x80 && IsBlank(char(s[e - 1].unicode())))
        --e;
    return s.left(e);
}

// Byte-order marks: a file that starts with one is read, and written back, in that encoding.
const char kUtf8Mark[] = "\xef\xbb\xbf";
const char kUtf16LeMark[] = "\xff\xfe";

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }

bool SameName(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

// A section header: "[name]" after optional blanks; the name runs to the last ']'.
bool ParseSection(const QByteArray& line, QByteArray* name)
{
    int b = 0;
    while (b < line.size() && IsBlank(line[b]))
        ++b;
    if (b >= line.size() || line[b] != '[')
        return false;
    const int close = int(line.lastIndexOf(']'));
    if (close <= b)
        return false;
    if (name)
        *name = TrimBlanks(line.mid(b + 1, close - b - 1));
    return true;
}

// A key line: "key=value" whose key is not empty and that is no section header.
bool ParseKey(const QByteArray& line, QByteArray* key, QByteArray* value)
{
    const int eq = int(line.indexOf('='));
    if (eq < 0)
        return false;
    const QByteArray k = TrimBlanks(line.left(eq));
    if (k.isEmpty() || k.startsWith('[') || k.startsWith(';'))
        return false;
    if (key)
        *key = k;
    if (value) {
        QByteArray v = TrimBlanks(line.mid(eq + 1));
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
            v = v.mid(1, v.size() - 2);
        *value = v;
    }
    return true;
}

// The lines of `bytes`, made of code units of `unitSize` bytes: a line ends in CR LF, LF or CR (a unit whose first
// byte is that character and whose other bytes are zero). A last line without its end counts; a last part
// shorter than a unit is left out.
QList<QByteArray> SplitLines(const QByteArray& bytes, qsizetype unitSize)
{
    QList<QByteArray> lines;
    const qsizetype n = bytes.size() / unitSize * unitSize;
    const auto breakAt = [&](qsizetype i) {
        if (i >= n || (bytes[i] != '\r' && bytes[i] != '\n'))
            return '\0';
        for (qsizetype j = 1; j < unitSize; ++j)
            if (bytes[i + j] != '\0')
                return '\0';
        return bytes[i];
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; i += unitSize) {
        const char c = breakAt(i);
        if (c == '\0')
            continue;
        lines.append(bytes.mid(start, i - start));
        if (c == '\r' && breakAt(i + unitSize) == '\n')
            i += unitSize;
        start = i + unitSize;
    }
    if (start < n)
        lines.append(bytes.mid(start, n - start));
    return lines;
}

QByteArray Utf16LeUnits(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Cut to the buffer, but never between the two halves of a surrogate pair.
QString CutChars(const QString& s, int bufChars)
{
    if (bufChars <= 0)
        return QString();
    if (s.size() <= bufChars - 1)
        return s;
    qsizetype n = bufChars - 1;
    if (n > 0 && s[n - 1].isHighSurrogate() && s[n].isLowSurrogate())
        --n;
    return s.left(n);
}

// Cut to the buffer, but never inside a UTF-8 character.
QByteArray CutBytes(const QByteArray& s, int bufBytes)
{
    return bufBytes <= 0 ? QByteArray() : Utf8Prefix(s, bufBytes - 1);
}

// A line break inside a section, key or value would end its line early and make the rest lines of their own.
QByteArray WithoutLineBreaks(QByteArray s)
{
    s.removeIf([](char c) { return c == '\r' || c == '\n'; });
    return s;
}

// Decimal integer with the profile rules: optional sign, digits up to the first non-digit, modulo 2^32.
int ParseProfileInt(const QString& text)
{
    int i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    quint32 value = 0;
    for (; i < text.size(); ++i) {
        const ushort c = text[i].unicode();
        if (c < '0' || c > '9')
            break;
        value = value * 10u + quint32(c - '0');
    }
    if (negative)
        value = 0u - value;
    return int(value);
}

struct Registry {
    QMutex mutex;
    QHash<QString, ProfileDocument*> redirects;
};

Registry& Reg()
{
    static Registry r;
    return r;
}

QString RedirectKey(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// Runs `fn` on the document for `path` with the registry lock held: the redirected document, or the
// file's content.
template <class Fn>
auto ReadDocument(const QString& path, Fn fn) -> decltype(fn(std::declval<const ProfileDocument&>()))
{
    QMutexLocker lock(&Reg().mutex);
    if (!Reg().redirects.isEmpty()) {
        if (const ProfileDocument* doc = Reg().redirects.value(RedirectKey(path)))
            return fn(*doc);
    }
    ProfileDocument doc;
    doc.Load(path);
    return fn(doc);
}

}  // namespace

// ---- ProfileDocument ------------------------------------------------------------------------------

bool ProfileDocument::Load(const QString& path)
{
    QByteArray bytes;
    const bool read = ReadRegularFile(path, std::numeric_limits<qint64>::max(), &bytes) == ReadStatus::Read;
    SetBytes(bytes);
    return read;
}

void ProfileDocument::SetBytes(const QByteArray& raw)
{
    m_lines.clear();
    m_tail.clear();
    if (raw.startsWith(kUtf16LeMark)) {
        // The lines are parsed as UTF-8 and keep their units, so that a line no write touches is written back
        // byte for byte, whether or not it is well-formed text. Exactly one mark is dropped: a U+FEFF or U+FFFE
        // after it is text, as it is when the file is written.
        m_encoding = Encoding::Utf16LeWithMark;
        const QByteArray units = raw.mid(qsizetype(sizeof(kUtf16LeMark)) - 1);
        if (units.size() % 2)
            m_tail = units.right(1);
        QStringDecoder decoder(QStringDecoder::Utf16LE,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        for (const QByteArray& line : SplitLines(units, 2))
            m_lines.append({QString(decoder.decode(line)).toUtf8(), line});
        return;
    }
    // Other files are kept in their own 8-bit form.
    const bool utf8Mark = raw.startsWith(kUtf8Mark);
    m_encoding = utf8Mark ? Encoding::Utf8WithMark : Encoding::Local8;
    for (const QByteArray& line : SplitLines(utf8Mark ? raw.mid(qsizetype(sizeof(kUtf8Mark)) - 1) : raw, 1))
        m_lines.append({line, {}});
}

QByteArray ProfileDocument::ToBytes() const
{
    QByteArray out;
    if (m_encoding == Encoding::Utf16LeWithMark) {
        out.append(kUtf16LeMark);
        // A line read from the file keeps its units; a written line (or an empty one) is its text's units.
        for (const Line& l : m_lines) {
            out.append(l.units.isEmpty() ? Utf16LeUnits(FromUtf8(l.text)) : l.units);
            out.append("\r\0\n\0", 4);
        }
        out.append(m_tail);
        return out;
    }
    qsizetype total = m_encoding == Encoding::Utf8WithMark ? qsizetype(sizeof(kUtf8Mark)) - 1 : 0;
    for (const Line& l : m_lines)
        total += l.text.size() + 2;
    out.reserve(total);
    if (m_encoding == Encoding::Utf8WithMark)
        out.append(kUtf8Mark);
    for (const Line& l : m_lines) {
        out.append(l.text);
        out.append("\r\n", 2);
    }
    return out;
}

QByteArray ProfileDocument::Encode(const QString& text) const
{
    return m_encoding == Encoding::Local8 ? ToLocal8(text) : ToCodeSet(text, "UTF-8");
}

QString ProfileDocument::Decode(const QByteArray& bytes) const
{
    return m_encoding == Encoding::Local8 ? FromLocal8(bytes) : FromCodeSet(bytes, "UTF-8");
}

int ProfileDocument::FindSection(const QByteArray& section) const
{
    QByteArray name;
    for (int i = 0; i < m_lines.size(); ++i)
        if (ParseSection(m_lines[i].text, &name) && SameName(name, section))
            return i;
    return -1;
}

int ProfileDocument::FindKey(int sectionLine, const QByteArray& key, QByteArray* value) const
{
    QByteArray k;
    for (int i = sectionLine + 1; i < m_lines.size(); ++i) {
        if (ParseSection(m_lines[i].text, nullptr))
            break;
        if (ParseKey(m_lines[i].text, &k, value) && SameName(k, key))
            return i;
    }
    return -1;
}

bool ProfileDocument::FindValue(const QByteArray& section, const QByteArray& key, QByteArray* value) const
{
    const int s = FindSection(section);
    return s >= 0 && FindKey(s, key, value) >= 0;
}

void ProfileDocument::SetValue(const QByteArray& rawSection, const QByteArray& rawKey, const QByteArray& value)
{
    const QByteArray section = WithoutLineBreaks(rawSection);
    const QByteArray key = WithoutLineBreaks(rawKey);
    const QByteArray line = key + '=' + WithoutLineBreaks(value);
    const int s = FindSection(section);
    if (s < 0) {
        m_lines.append({'[' + section + ']', {}});
        m_lines.append({line, {}});
        return;
    }
    const int k = FindKey(s, key, nullptr);
    if (k >= 0) {
        m_lines[k] = {line, {}};
        return;
    }
    // After the last key of the section (or right after its header when it has none).
    int insertAt = s + 1;
    for (int i = s + 1; i < m_lines.size(); ++i) {
        if (ParseSection(m_lines[i].text, nullptr))
            break;
        if (ParseKey(m_lines[i].text, nullptr, nullptr))
            insertAt = i + 1;
    }
    m_lines.insert(insertAt, {line, {}});
}

bool ProfileDocument::RemoveKey(const QByteArray& section, const QByteArray& key)
{
    const int s = FindSection(section);
    if (s < 0)
        return false;
    const int k = FindKey(s, key, nullptr);
    if (k < 0)
        return false;
    m_lines.removeAt(k);
    return true;
}

bool ProfileDocument::RemoveSection(const QByteArray& section)
{
    const int s = FindSection(section);
    if (s < 0)
        return false;
    int end = s + 1;
    while (end < m_lines.size() && !ParseSection(m_lines[end].text, nullptr))
        ++end;
    m_lines.remove(s, end - s);
    return true;
}

QString ProfileDocument::GetString(const QString& section, const QString& key, const QString& def, int bufChars) const
{
    QByteArray value;
    if (FindValue(Encode(section), Encode(key), &value))
        return CutChars(Decode(value), bufChars);
    return CutChars(TrimTrailingBlanks(def), bufChars);
}

int ProfileDocument::GetInt(const QString& section, const QString& key, int def) const
{
    QByteArray value;
    if (!FindValue(Encode(section), Encode(key), &value) || value.isEmpty())
        return def;
    return ParseProfileInt(Decode(value));
}

void ProfileDocument::WriteString(const QString& section, const QString& key, const QString& value)
{
    SetValue(Encode(section), Encode(key), Encode(value));
}

bool ProfileDocument::DeleteKey(const QString& section, const QString& key)
{
    return RemoveKey(Encode(section), Encode(key));
}

bool ProfileDocument::DeleteSection(const QString& section) { return RemoveSection(Encode(section)); }

QByteArray ProfileDocument::GetStringUtf8(const QString& section, const QString& key, const QByteArray& def,
                                          int bufBytes) const
{
    QByteArray value;
    if (FindValue(Encode(section), Encode(key), &value))
        return CutBytes(value, bufBytes);
    return CutBytes(TrimTrailingBlanks(def), bufBytes);
}

void ProfileDocument::WriteStringUtf8(const QString& section, const QString& key, const QByteArray& value)
{
    SetValue(Encode(section), Encode(key), value);
}

bool ProfileDocument::Commit(const QString& path, QString* error) const
{
    FileBatch batch;
    batch.Write(path, ToBytes());
    return batch.Commit(error);
}

// ---- file functions -------------------------------------------------------------------------------

QString ProfileGetString(const QString& section, const QString& key, const QString& def, const QString& path,
                         int bufChars)
{
    return ReadDocument(path, [&](const ProfileDocument& d) { return d.GetString(section, key, def, bufChars); });
}

int ProfileGetInt(const QString& section, const QString& key, int def, const QString& path)
{
    return ReadDocument(path, [&](const ProfileDocument& d) { return d.GetInt(section, key, def); });
}

QByteArray ProfileGetStringUtf8(const QString& section, const QString& key, const QByteArray& def, const QString& path,
                                int bufBytes)
{
    return ReadDocument(path, [&](const ProfileDocument& d) { return d.GetStringUtf8(section, key, def, bufBytes); });
}

namespace {

// Applies a change to the file (or its redirect) and writes the file back when it changed.
template <class Fn> bool ChangeFile(const QString& path, Fn change)
{
    QMutexLocker lock(&Reg().mutex);
    if (!Reg().redirects.isEmpty()) {
        if (ProfileDocument* doc = Reg().redirects.value(RedirectKey(path))) {
            change(*doc);
            return true;
        }
    }
    ProfileDocument doc;
    const bool existed = doc.Load(path);
    const QByteArray before = existed ? doc.ToBytes() : QByteArray();
    // Nothing to delete, or the same bytes again: the file is left alone (and not created).
    if (!change(doc) || (existed && doc.ToBytes() == before))
        return true;
    return doc.Commit(path);
}

}  // namespace

bool ProfileWriteString(const QString& section, const QString& key, const QString& value, const QString& path)
{
    return ChangeFile(path, [&](ProfileDocument& d) {
        d.WriteString(section, key, value);
        return true;
    });
}

bool ProfileWriteStringUtf8(const QString& section, const QString& key, const QByteArray& value, const QString& path)
{
    return ChangeFile(path, [&](ProfileDocument& d) {
        d.WriteStringUtf8(section, key, value);
        return true;
    });
}

bool ProfileDeleteKey(const QString& section, const QString& key, const QString& path)
{
    return ChangeFile(path, [&](ProfileDocument& d) { return d.DeleteKey(section, key); });
}

bool ProfileDeleteSection(const QString& section, const QString& path)
{
    return ChangeFile(path, [&](ProfileDocument& d) { return d.DeleteSection(section); });
}

QString ProfileSettledText(const QString& text)
{
    const auto blank = [](QChar c) { return c.unicode() < 0x80 && IsBlank(char(c.unicode())); };
    qsizetype b = 0, e = text.size();
    for (;;) {
        while (b < e && blank(text[b]))
            ++b;
        while (e > b && blank(text[e - 1]))
            --e;
        if (e - b < 2 || text[b] != QLatin1Char('"') || text[e - 1] != QLatin1Char('"'))
            return text.mid(b, e - b);
        ++b;
        --e;
    }
}

ProfileRedirect::ProfileRedirect(const QString& path, ProfileDocument* doc) : m_key(RedirectKey(path))
{
    QMutexLocker lock(&Reg().mutex);
    Reg().redirects.insert(m_key, doc);
}

ProfileRedirect::~ProfileRedirect()
{
    QMutexLocker lock(&Reg().mutex);
    Reg().redirects.remove(m_key);
}

}  // namespace platform
