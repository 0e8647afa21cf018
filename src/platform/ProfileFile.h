#pragma once
// INI ("profile") files with the rules the recorder's files were written with:
//  - sections and keys match without regard to ASCII case; the first occurrence wins;
//  - a read value loses its surrounding blanks and one pair of enclosing double quotes, and is cut to the
//    caller's buffer (characters for text, bytes for the UTF-8 form, minus one);
//  - a missing file, section or key gives the default, without its trailing blanks;
//  - a write replaces the key's line where it stands, adds a new key after the last key of its section and a
//    new section at the end of the file; every line ends in CR LF; other lines are kept as they are;
//  - a write drops line breaks (CR, LF) from the section, the key and the value: one setting is one line.
// Text sections, keys and values go through the locale's character set; the UTF-8 form carries value bytes.
// A file that starts with a UTF-8 or a UTF-16LE byte-order mark is read as such, its text in place of the
// locale's character set. A change made through the file functions below writes such a file back in that
// encoding with its mark, and every line it does not write with the bytes it had (a UTF-16LE line that is no
// well-formed text and an odd last byte included). A document built from new bytes has the encoding those
// bytes give: a save of the settings file starts from its header line alone, so `setting.ini` is written in
// the locale's character set (UTF-8 on a usual system) without a mark, whatever the file it replaces was.
// Only a regular file is read: anything else under the name (a folder, a pipe, a device) reads as missing.
// Every function is safe to call from several threads at once.

#include "platform/FileBatch.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

namespace platform {

class ProfileDocument {
public:
    ProfileDocument() = default;

    // Replaces the content with the file's; a missing or unreadable file gives an empty document (false).
    bool Load(const QString& path);
    // The bytes of a whole file; a leading byte-order mark chooses the encoding.
    void SetBytes(const QByteArray& bytes);
    QByteArray ToBytes() const;
    bool IsEmpty() const { return m_lines.isEmpty(); }
    bool HasSection(const QString& section) const { return FindSection(Encode(section)) >= 0; }

    // Writes the document to `path` atomically: a hidden temporary file of the tool's beside it, flushed to
    // disk, renamed over it (a FileBatch of one file). On failure `error` says why; the old file is left as it
    // was unless the rename was done and only the folder could not be synced. Temporary files that an
    // interrupted commit left behind are removed first; one that a running commit holds is not.
    bool Commit(const QString& path, QString* error = nullptr) const;

    // Text form.
    QString GetString(const QString& section, const QString& key, const QString& def, int bufChars) const;
    int GetInt(const QString& section, const QString& key, int def) const;
    void WriteString(const QString& section, const QString& key, const QString& value);
    bool DeleteKey(const QString& section, const QString& key);
    bool DeleteSection(const QString& section);

    // UTF-8 form: the value is bytes, read into a buffer of `bufBytes`.
    QByteArray GetStringUtf8(const QString& section, const QString& key, const QByteArray& def,
                             int bufBytes = 128) const;
    void WriteStringUtf8(const QString& section, const QString& key, const QByteArray& value);

    // Byte level: section, key and value as they stand in the file.
    bool FindValue(const QByteArray& section, const QByteArray& key, QByteArray* value) const;
    void SetValue(const QByteArray& section, const QByteArray& key, const QByteArray& value);
    bool RemoveKey(const QByteArray& section, const QByteArray& key);
    bool RemoveSection(const QByteArray& section);

private:
    enum class Encoding { Local8, Utf8WithMark, Utf16LeWithMark };

    int FindSection(const QByteArray& section) const;  // line index of its header, or -1
    int FindKey(int sectionLine, const QByteArray& key, QByteArray* value) const;
    // Text to and from the bytes of the lines: the locale's character set, or UTF-8 for a file with a mark.
    QByteArray Encode(const QString& text) const;
    QString Decode(const QByteArray& bytes) const;

    struct Line {
        QByteArray text;   // without its line end; UTF-8 for a UTF-16 file
        QByteArray units;  // a UTF-16 file's line as read, written back as it stands while the line is kept
    };

    QList<Line> m_lines;
    QByteArray m_tail;  // the odd last byte of a UTF-16 file, half a unit: kept as the file's last byte
    Encoding m_encoding = Encoding::Local8;
};

// File functions. A path for which a redirect is active reads and writes that in-memory document instead.
QString ProfileGetString(const QString& section, const QString& key, const QString& def, const QString& path,
                         int bufChars);
int ProfileGetInt(const QString& section, const QString& key, int def, const QString& path);
bool ProfileWriteString(const QString& section, const QString& key, const QString& value, const QString& path);
bool ProfileDeleteKey(const QString& section, const QString& key, const QString& path);
bool ProfileDeleteSection(const QString& section, const QString& path);
QByteArray ProfileGetStringUtf8(const QString& section, const QString& key, const QByteArray& def, const QString& path,
                                int bufBytes = 128);
bool ProfileWriteStringUtf8(const QString& section, const QString& key, const QByteArray& value, const QString& path);

// The text that a value written as `text` reads back as, settled: the surrounding blanks and enclosing double
// quotes that a read removes, removed as often as they occur. Written and read again, it comes back unchanged.
QString ProfileSettledText(const QString& text);

// While alive, every profile call for `path` works on `doc` and never touches the disk.
class ProfileRedirect {
public:
    ProfileRedirect(const QString& path, ProfileDocument* doc);
    ~ProfileRedirect();
    ProfileRedirect(const ProfileRedirect&) = delete;
    ProfileRedirect& operator=(const ProfileRedirect&) = delete;

private:
    QString m_key;
};

}  // namespace platform
