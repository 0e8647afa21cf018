#include "platform/FileRead.h"

#include <QFile>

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
    const QByteArray native = QFile::encodeName(path);
    const bool follow = links == Links::Follow;
    struct stat st {};
    if ((follow ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st)) != 0)
        return Fail(errno, error);
    if (S_ISLNK(st.st_mode))
        return ReadStatus::Link;
    if (!S_ISREG(st.st_mode))
        return ReadStatus::NotRegular;
    // Not waiting even when the name was replaced by a pipe since: checked again on what was opened; nor
    // following a link put there since.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (follow ? 0 : O_NOFOLLOW));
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

ReadRedirect::ReadRedirect(const QMap<QString, ReadResult>& reads) : m_previous(t_reads) { t_reads = &reads; }

ReadRedirect::~ReadRedirect() { t_reads = m_previous; }

int MakeFolder(const QString& path) { return ::mkdir(QFile::encodeName(path).constData(), 0777) == 0 ? 0 : errno; }

QString SystemErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace platform
