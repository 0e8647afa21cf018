#include "platform/FileRead.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

thread_local const QMap<QString, ReadResult>* t_reads = nullptr;

ReadStatus Fail(int err, int* error)
{
    if (error)
        *error = err;
    return (err == ENOENT || err == ENOTDIR) ? ReadStatus::Missing : ReadStatus::Failed;
}

// Reads the file `name` of the folder open as `dir` (AT_FDCWD: of the working folder), as ReadRegularFile says.
ReadStatus ReadAt(int dir, const char* name, qint64 maxBytes, bool follow, QByteArray* bytes, int* error)
{
    struct stat st {};
    if (::fstatat(dir, name, &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
        return Fail(errno, error);
    if (S_ISLNK(st.st_mode))
        return ReadStatus::Link;
    if (!S_ISREG(st.st_mode))
        return ReadStatus::NotRegular;
    // Not waiting even when the name was replaced by a pipe since: checked again on what was opened; nor
    // following a link put there since.
    const int fd = ::openat(dir, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return !follow && errno == ELOOP ? ReadStatus::Link : Fail(errno, error);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadStatus::NotRegular;
    }
    QByteArray out;
    out.reserve(qsizetype(std::clamp<qint64>(st.st_size, 0, std::min<qint64>(maxBytes, 1 << 24))));
    char buf[65536];
    while (out.size() < maxBytes) {
        const size_t want = size_t(std::min<qint64>(qint64(sizeof(buf)), maxBytes - out.size()));
        const ssize_t n = ::read(fd, buf, want);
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
    if (t_reads) {
        const auto read = t_reads->constFind(path);
        if (read != t_reads->constEnd()) {
            *bytes = read->bytes.left(qsizetype(std::min<qint64>(maxBytes, read->bytes.size())));
            if (error)
                *error = read->error;
            return read->status;
        }
    }
    return ReadAt(AT_FDCWD, QFile::encodeName(path).constData(), maxBytes, links == Links::Follow, bytes, error);
}

ReadStatus ReadRegularFileBelow(const QString& folder, const QString& relative, qint64 maxBytes, QByteArray* bytes,
                                int* error)
{
    bytes->clear();
    if (error)
        *error = 0;
    const QStringList names = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (folder.isEmpty() || names.isEmpty())
        return Fail(ENOENT, error);
    int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return Fail(errno, error);
    for (qsizetype i = 0; i + 1 < names.size(); ++i) {
        const int next = OpenFolderAt(dir, QFile::encodeName(names[i]).constData());
        const int err = errno;
        ::close(dir);
        if (next < 0)
            return err == ELOOP ? ReadStatus::Link : Fail(err, error);
        dir = next;
    }
    const ReadStatus status = ReadAt(dir, QFile::encodeName(names.last()).constData(), maxBytes, false, bytes, error);
    ::close(dir);
    return status;
}

ReadRedirect::ReadRedirect(const QMap<QString, ReadResult>& reads) : m_previous(t_reads) { t_reads = &reads; }

ReadRedirect::~ReadRedirect() { t_reads = m_previous; }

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

int MakeFolder(const QString& path) { return ::mkdir(QFile::encodeName(path).constData(), 0777) == 0 ? 0 : errno; }

QString SystemErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace platform
