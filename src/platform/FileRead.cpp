/*
 * Reads small regular files without ever blocking. What stands under a name is looked at with
 * fstatat before it is opened non-blocking, and looked at again with fstat once opened. ReadAt
 * bounds each read by the caller's size rule. ReadRegularFileBelow walks a relative path one
 * folder descriptor at a time, refusing links and other mounts. A thread-local pointer lets a live
 * ReadRedirect answer ReadRegularFile from results it was given, and nested redirects restore the
 * one before them.
 */
#include "platform/FileRead.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace platform {
namespace {

// The reads map of the innermost ReadRedirect alive on this thread, or null when none is.
thread_local const QMap<QString, ReadResult>* t_reads = nullptr;

// Stores the error number and maps it to a status: ENOTDIR counts as Missing too, because
// something other than a folder stands on the way to the file.
ReadStatus Fail(int err, int* error)
{
    if (error)
        *error = err;
    return (err == ENOENT || err == ENOTDIR) ? ReadStatus::Missing : ReadStatus::Failed;
}

// How much of a file a read takes.
enum class Extent { Whole, Start };

// Reads the file `name` of the folder open as `dir` (AT_FDCWD: of the working folder), as ReadRegularFile says, or
// as ReadRegularFileStart says for Extent::Start; `within` as OpenRegularAt says.
ReadStatus ReadAt(int dir, const char* name, qint64 maxBytes, Links links, QByteArray* bytes, int* error,
                  const struct stat* within = nullptr, Extent extent = Extent::Whole)
{
    struct stat st {};
    ReadStatus status = ReadStatus::Read;
    const int fd = OpenRegularAt(dir, name, links, &st, &status, error, within);
    if (fd < 0)
        return status;
    // One byte more than the rule takes tells a file that grew past it since it was looked at.
    const bool whole = extent == Extent::Whole;
    // For a whole read, one byte past the limit is read. With maxBytes 100 the bound is 101, so a
    // file that grew to 150 after fstat stops at 101 bytes and becomes TooLarge. The max() test
    // keeps maxBytes + 1 from overflowing, and a start read keeps the bound at maxBytes.
    const qint64 bound = whole && maxBytes < std::numeric_limits<qint64>::max() ? maxBytes + 1 : maxBytes;
    // A file already too large by its fstat size is refused without reading a byte.
    if (whole && st.st_size > maxBytes) {
        ::close(fd);
        return ReadStatus::TooLarge;
    }
    QByteArray out;
    // Reserves no more than the file's size, maxBytes or 16 MiB, whichever is least, so a huge
    // st_size cannot force a large allocation up front.
    out.reserve(qsizetype(std::clamp<qint64>(st.st_size, 0, std::min<qint64>(maxBytes, 1 << 24))));
    char buf[65536];
    while (out.size() < bound) {
        const size_t want = size_t(std::min<qint64>(qint64(sizeof(buf)), bound - out.size()));
        const ssize_t n = ::read(fd, buf, want);
        // A read interrupted by a signal is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return Fail(err, error);
        }
        if (n == 0)
            break;
        out.append(buf, qsizetype(n));
    }
    ::close(fd);
    // Only a whole read can exceed maxBytes here, because a start read's bound is maxBytes itself.
    if (out.size() > maxBytes)
        return ReadStatus::TooLarge;
    *bytes = out;
    return ReadStatus::Read;
}

}  // namespace

ReadStatus ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes, int* error, Links links)
{
    bytes->clear();
    if (error)
        *error = 0;
    if (path.isEmpty())
        return Fail(ENOENT, error);
    // A path recorded in the redirect returns the recorded status and bytes, whatever `links`
    // asks, and the disk is not touched. A recorded read longer than maxBytes is TooLarge and
    // leaves `bytes` empty.
    if (t_reads) {
        const auto read = t_reads->constFind(path);
        if (read != t_reads->constEnd()) {
            if (error)
                *error = read->error;
            if (read->status == ReadStatus::Read && read->bytes.size() > maxBytes)
                return ReadStatus::TooLarge;
            *bytes = read->bytes;
            return read->status;
        }
    }
    return ReadAt(AT_FDCWD, QFile::encodeName(path).constData(), maxBytes, links, bytes, error);
}

ReadStatus ReadRegularFileStart(const QString& path, qint64 maxBytes, QByteArray* bytes, int* error)
{
    bytes->clear();
    if (error)
        *error = 0;
    if (path.isEmpty())
        return Fail(ENOENT, error);
    // Never consults a ReadRedirect, unlike ReadRegularFile.
    return ReadAt(AT_FDCWD, QFile::encodeName(path).constData(), maxBytes, Links::Follow, bytes, error, nullptr,
                  Extent::Start);
}

ReadStatus ReadRegularFileBelow(const QString& folder, const QString& relative, qint64 maxBytes, QByteArray* bytes,
                                int* error)
{
    bytes->clear();
    if (error)
        *error = 0;
    // Empty parts are dropped, so "a//b/" walks only "a" then "b".
    const QStringList names = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (folder.isEmpty() || names.isEmpty())
        return Fail(ENOENT, error);
    // The device of `folder` is kept so that every later step can be compared against it.
    int dir = OpenFolder(folder);
    struct stat top {};
    if (dir < 0 || ::fstat(dir, &top) != 0) {
        const int err = errno;
        if (dir >= 0)
            ::close(dir);
        return Fail(err, error);
    }
    for (qsizetype i = 0; i + 1 < names.size(); ++i) {
        const int next = OpenFolderAt(dir, QFile::encodeName(names[i]).constData());
        // errno is taken before the close below, which may change it.
        const int err = errno;
        ::close(dir);
        if (next < 0)
            return err == ELOOP ? ReadStatus::Link : Fail(err, error);
        dir = next;
        struct stat st {};
        if (::fstat(dir, &st) != 0 || st.st_dev != top.st_dev) {
            ::close(dir);
            return ReadStatus::OtherMount;
        }
    }
    // The last name is read without following a link, and it must also be on the top folder's
    // device.
    const ReadStatus status =
        ReadAt(dir, QFile::encodeName(names.last()).constData(), maxBytes, Links::NotFollowed, bytes, error, &top);
    ::close(dir);
    return status;
}

// Keeps the previous pointer, so that a nested redirect hands back the outer one when destroyed.
ReadRedirect::ReadRedirect(const QMap<QString, ReadResult>& reads) : m_previous(t_reads) { t_reads = &reads; }

ReadRedirect::~ReadRedirect() { t_reads = m_previous; }

FileKind KindAt(int dir, const char* name, Links links, struct stat* st, int* error)
{
    if (::fstatat(dir, name, st, links == Links::Follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
        if (error)
            *error = errno;
        return FileKind::None;
    }
    if (S_ISREG(st->st_mode))
        return FileKind::Regular;
    if (S_ISLNK(st->st_mode))
        return FileKind::Link;
    return S_ISDIR(st->st_mode) ? FileKind::Folder : FileKind::Special;
}

int OpenRegularAt(int dir, const char* name, Links links, struct stat* st, ReadStatus* status, int* error,
                  const struct stat* within)
{
    const bool follow = links == Links::Follow;
    int err = 0;
    const FileKind kind = KindAt(dir, name, links, st, &err);
    if (kind == FileKind::None) {
        *status = Fail(err, error);
        return -1;
    }
    // A link, a folder or a special file is refused before any open, so a pipe is never opened.
    if (kind == FileKind::Link || kind == FileKind::Folder || kind == FileKind::Special) {
        *status = kind == FileKind::Link ? ReadStatus::Link : ReadStatus::NotRegular;
        return -1;
    }
    if (within && st->st_dev != within->st_dev) {
        *status = ReadStatus::OtherMount;
        return -1;
    }
    // Not waiting even when the name was replaced by a pipe since: checked again on what was opened; nor
    // following a link put there since.
    const int fd = ::openat(dir, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        *status = !follow && errno == ELOOP ? ReadStatus::Link : Fail(errno, error);
        return -1;
    }
    // Checks what was actually opened: a regular file on another device is OtherMount, and
    // anything else is NotRegular.
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode) || (within && st->st_dev != within->st_dev)) {
        *status = S_ISREG(st->st_mode) ? ReadStatus::OtherMount : ReadStatus::NotRegular;
        ::close(fd);
        return -1;
    }
    *status = ReadStatus::Read;
    return fd;
}

int OpenFolder(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int OpenFolderAt(int dir, const char* name)
{
    const int fd = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        return fd;
    // A link asked for as a folder and not followed may say only that it is no folder.
    struct stat st {};
    if (errno == ENOTDIR && ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        errno = ELOOP;
    return -1;
}

// The 0777 mode is reduced by the process umask.
int MakeFolder(const QString& path) { return ::mkdir(QFile::encodeName(path).constData(), 0777) == 0 ? 0 : errno; }

QString SystemErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace platform
