/*
 * Stands in for the log viewer: the constructor binds a non-blocking Unix stream socket at the
 * viewer's path, and Take() drains it. Each queued connection is read until the sender closes or
 * stays silent for two seconds, and becomes one record. A record's first eight bytes give a tag
 * and a size. The rest is kept as data whose fixed-width UTF-16LE fields the CaughtRecord
 * accessors decode through RecordField.
 */
#include "LogCatcher.h"

#include "platform/LogTransport.h"
#include "sdcard/LogSink.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Little-endian 32-bit read; the caller must make sure bytes at through at+3 exist.
quint32 Le32(const QByteArray& b, int at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
        | quint32(quint8(b[at + 3])) << 24;
}

}  // namespace

QString RecordField(const QByteArray& data, int offset, int chars)
{
    QString out;
    // Reads only whole code units inside data, so a short record gives a truncated field instead
    // of reading past its end.
    for (int i = 0; i < chars && offset + 2 * i + 1 < data.size(); ++i) {
        const char16_t c = char16_t(quint8(data[offset + 2 * i]) | quint8(data[offset + 2 * i + 1]) << 8);
        if (c == 0)
            break;
        out.append(QChar(c));
    }
    return out;
}

qint32 CaughtRecord::Level() const { return qint32(Le32(data, 0)); }
// Fields lie back to back: 4 + 2·1024 = 2052, 2052 + 2·1024 = 4100, 4100 + 2·2048 = 8196, ending
// at 12292 bytes.
QString CaughtRecord::AppName() const { return RecordField(data, 4, 1024); }
QString CaughtRecord::Location() const { return RecordField(data, 2052, 1024); }
QString CaughtRecord::Message() const { return RecordField(data, 4100, 2048); }
QString CaughtRecord::Extra() const { return RecordField(data, 8196, 2048); }

LogCatcher::LogCatcher()
{
    m_path = platform::LogViewerSocketPath(QString::fromUtf16(kLogViewerClass));
    const QByteArray path = QFile::encodeName(m_path);
    sockaddr_un addr {};
    if (std::size_t(path.size()) >= sizeof addr.sun_path)
        return;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), std::size_t(path.size()));
    ::unlink(path.constData());
    // Non-blocking, so accept4 in Take() fails once the queue is empty instead of waiting.
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0)
        return;
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_fd, 128) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

LogCatcher::~LogCatcher()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(QFile::encodeName(m_path).constData());
    }
}

QList<CaughtRecord> LogCatcher::Take()
{
    QList<CaughtRecord> records;
    if (m_fd < 0)
        return records;
    for (;;) {
        const int conn = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0)
            break;  // no more queued connections
        QByteArray bytes;
        char buf[16384];
        for (;;) {
            pollfd p {conn, POLLIN, 0};
            // A sender that neither writes nor closes for two seconds ends the read, and what
            // arrived so far is kept.
            if (::poll(&p, 1, 2000) <= 0)
                break;
            const ssize_t n = ::read(conn, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            bytes.append(buf, n);
        }
        ::close(conn);
        CaughtRecord r;
        // Fewer than eight bytes still count as a record, with zero tag, zero size and empty data.
        if (bytes.size() >= 8) {
            r.tag = Le32(bytes, 0);
            r.size = Le32(bytes, 4);
            r.data = bytes.mid(8);
        }
        records.append(r);
    }
    return records;
}

QStringList LogCatcher::TakeMessages()
{
    QStringList out;
    for (const CaughtRecord& r : Take())
        out.append(r.Message());
    return out;
}
