#pragma once
// Reading small whole files (settings, user and configuration files) without ever waiting: only a regular
// file is read. A folder, a named pipe, a socket or a device under a file's name is not opened for reading,
// so a pipe with no writer cannot block the tool. And the making of the folder that such files are saved into.

#include <QByteArray>
#include <QMap>
#include <QString>

#include <sys/stat.h>

namespace platform {

// The largest file the tool reads whole as a settings file or a user file beside it: far beyond any real one
// (a full settings file is a few KiB).
constexpr qint64 kMaxSettingsFileBytes = 1 << 20;

enum class ReadStatus {
    Read,        // the bytes were read
    Missing,     // no such file (or a folder on its way is missing)
    NotRegular,  // a folder, a pipe, a socket or a device: not opened
    Link,        // a symbolic link where links are not followed: not read
    OtherMount,  // on another file system than the folder it is read below (another mount covers it): not read
    TooLarge,    // a regular file, opened, that holds more bytes than the caller takes: not read
    Failed,      // opening or reading failed; the error number says why
};

// Whether a symbolic link that `path` names is followed. Folders on the way are followed either way.
enum class Links { Follow, NotFollowed };

// Reads the regular file at `path` whole into `bytes` when it holds at most `maxBytes` bytes (the caller's size
// rule; a larger file is TooLarge). `bytes` is empty unless the status is Read. `error` gets the error number of a
// Missing or Failed read.
ReadStatus ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes, int* error = nullptr,
                           Links links = Links::Follow);

// Reads the first `maxBytes` bytes of the regular file at `path` into `bytes` (all of it when it is shorter), as
// ReadRegularFile does, links followed; never TooLarge.
ReadStatus ReadRegularFileStart(const QString& path, qint64 maxBytes, QByteArray* bytes, int* error = nullptr);

// As ReadRegularFile with links not followed, for the file `relative` ('/'-separated names, none of them "."
// or "..") below `folder`, never leaving the file system `folder` is on: no symbolic link on the way from
// `folder` is followed either (a link in place of one of the folders on the way reads as Link), and a folder on
// the way or the file that another mount covers reads as OtherMount. `folder` itself is taken as it is.
ReadStatus ReadRegularFileBelow(const QString& folder, const QString& relative, qint64 maxBytes, QByteArray* bytes,
                                int* error = nullptr);

// What stands under a name, as far as reading and replacing files go.
enum class FileKind {
    None,     // nothing, or nothing that could be looked at: the error number says which
    Regular,  // a regular file
    Link,     // a symbolic link, where links are not followed
    Folder,
    Special,  // a named pipe, a socket or a device
};

// What stands at `name` of the folder open as `dir` (AT_FDCWD: of the working folder), a symbolic link followed
// as `links` says, without opening it; `st` gets its status. `error` gets the error number of None.
FileKind KindAt(int dir, const char* name, Links links, struct stat* st, int* error = nullptr);

// Opens the file `name` of the folder open as `dir` (AT_FDCWD: of the working folder) for reading when it is a
// regular file, without ever waiting: what stands there is looked at first, so that a folder, a pipe, a socket or
// a device is never opened, and what was opened is looked at again (the name may lead elsewhere by then). A
// symbolic link is followed as `links` says. With `within` given, a file on another file system than `within` is
// not opened either (OtherMount). Its descriptor, with `st` its status; else -1 with `status` saying why and
// `error` the error number of Missing and Failed.
int OpenRegularAt(int dir, const char* name, Links links, struct stat* st, ReadStatus* status, int* error = nullptr,
                  const struct stat* within = nullptr);

// What one read of a file gave.
struct ReadResult {
    ReadStatus status = ReadStatus::Missing;
    QByteArray bytes;
    int error = 0;
};

// While alive on the calling thread, ReadRegularFile of a path in `reads` gives what that read gave (its bytes cut to
// the caller's `maxBytes`) instead of reading the file again, so that several readers see the files as one read
// found them, at a moment the caller chose.
class ReadRedirect {
public:
    explicit ReadRedirect(const QMap<QString, ReadResult>& reads);
    ~ReadRedirect();
    ReadRedirect(const ReadRedirect&) = delete;
    ReadRedirect& operator=(const ReadRedirect&) = delete;

private:
    const QMap<QString, ReadResult>* m_previous;
};

// Opens the folder at `path` for looking into it, following symbolic links as the path leads: its descriptor,
// or -1 with errno set.
int OpenFolder(const QString& path);

// Opens the folder `name` of the folder open as `dir`, never through a symbolic link: its descriptor, or -1 with
// errno set (ELOOP when `name` is a symbolic link, ENOTDIR when it is no folder).
int OpenFolderAt(int dir, const char* name);

// Makes the folder `path`, whose parent must exist. 0 when it was made, else the error number (EEXIST when
// anything stands there already).
int MakeFolder(const QString& path);

// The system's text for an error number.
QString SystemErrorText(int error);

}  // namespace platform
