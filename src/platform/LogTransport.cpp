/*
 * Builds one framed record and pushes it over a fresh non-blocking Unix stream connection to a
 * viewer's socket, whose path LogViewerSocketPath joins from the temporary folder and the class
 * name. SendToLogViewer connects, waits up to a second for the connection and for each stall of
 * the send, and closes the socket on every path once it exists.
 */
#include "platform/LogTransport.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace {

// Appends `v` as four bytes, lowest first: 0x01020304 gives 04 03 02 01.
void PutLe32(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// Waits at most `timeoutMs` until `fd` is ready for `events`.
bool WaitFor(int fd, short events, int timeoutMs)
{
    pollfd p {fd, events, 0};
    int r;
    do {
        // poll is restarted when a signal interrupts it; a timeout gives 0 and so false, as does
        // an error or hang-up flag.
        r = ::poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    return r == 1 && (p.revents & events) && !(p.revents & (POLLERR | POLLHUP | POLLNVAL));
}

}  // namespace

QString LogViewerSocketPath(const QString& viewerClass)
{
    return QDir::tempPath() + QLatin1Char('/') + viewerClass;
}

bool SendToLogViewer(const QString& socketPath, quint32 tag, const QByteArray& record)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un addr {};
    // The path must leave room for a terminating zero in the zero-filled sun_path, so one of
    // sizeof sun_path bytes is refused.
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof addr.sun_path)
        return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), std::size_t(path.size()));

    // Non-blocking throughout, so a viewer that stops reading cannot hang the caller.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // A connection made at once, or one in progress that becomes writable within a second, counts;
    // any other errno skips the send loop.
    bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0
        || (errno == EINPROGRESS && WaitFor(fd, POLLOUT, 1000));
    QByteArray data;
    data.reserve(8 + record.size());
    PutLe32(data, tag);
    PutLe32(data, quint32(record.size()));
    data.append(record);
    qsizetype sent = 0;
    while (ok && sent < data.size()) {
        // MSG_NOSIGNAL makes a viewer that went away an error instead of SIGPIPE; a partial send
        // advances `sent`, EAGAIN waits for room, anything else ends with false.
        const ssize_t n = ::send(fd, data.constData() + sent, std::size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n > 0)
            sent += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && errno == EAGAIN)
            ok = WaitFor(fd, POLLOUT, 1000);
        else
            ok = false;
    }
    ::close(fd);
    return ok;
}

}  // namespace platform
