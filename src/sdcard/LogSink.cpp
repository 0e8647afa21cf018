/*
 * Builds fixed-size log records and sends them to the viewer's socket. LogPrintf formats the
 * message, keeps a thread-local copy for LastLogMessage, builds the location text and passes
 * everything to SendLogToViewer. SendLogToViewer packs the record with LogCopyData::ToBytes.
 */
#include "sdcard/LogSink.h"

#include "platform/LogTransport.h"

#include <QFileInfo>

#include <cstdarg>
#include <cstdio>
#include <vector>

#include <unistd.h>

namespace {

thread_local QString t_lastMessage;

// Copies at most chars − 1 UTF-16 units, low byte first, into a field that ToBytes has
// zero-filled, so each text ends with a zero character.
void PutText(QByteArray& out, std::size_t offset, std::size_t chars, const QString& text)
{
    const qsizetype n = std::min<qsizetype>(text.size(), qsizetype(chars) - 1);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        out[qsizetype(offset + 2 * i)] = char(c & 0xFF);
        out[qsizetype(offset + 2 * i + 1)] = char(c >> 8);
    }
}

}  // namespace

QByteArray LogCopyData::ToBytes() const
{
    QByteArray out(qsizetype(kSize), '\0');
    const auto v = quint32(level);
    // The level is stored as four little-endian bytes.
    for (int i = 0; i < 4; ++i)
        out[kLevelOffset + i] = char((v >> (8 * i)) & 0xFF);
    PutText(out, kAppNameOffset, 1024, appName);
    PutText(out, kLocationOffset, 1024, location);
    PutText(out, kMessageOffset, 2048, message);
    PutText(out, kExtraOffset, 2048, extra);
    return out;
}

QString LogAppName()
{
    // The name is computed once per process; readlink adds no terminator, so its length n is
    // passed on. A failed readlink gives an empty name.
    static const QString name = [] {
        char buf[4096];
        const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        return n > 0 ? QFileInfo(QString::fromLocal8Bit(buf, n)).completeBaseName() : QString();
    }();
    return name;
}

void LogPrintf(const LogSource& source, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::va_list copy;
    // The first vsnprintf only measures the output and uses up its list, so it works on a copy and
    // args stays fresh for the real write.
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::vector<char> buf(std::size_t(needed > 0 ? needed : 0) + 1, '\0');
    if (needed > 0)
        std::vsnprintf(buf.data(), buf.size(), format, args);
    va_end(args);
    const QString message = QString::fromUtf8(buf.data()).left(1024);
    t_lastMessage = message;

    QByteArray file = source.file ? QByteArray(source.file) : QByteArray();
    if (file.size() > 511)
        file.truncate(511);
    // For example, "42 line in Foo.cpp".
    const QString location = QStringLiteral("%1 line in %2").arg(source.line).arg(QString::fromLocal8Bit(file));
    const QString extra = source.extra ? QString::fromUtf16(source.extra) : QString();
    SendLogToViewer(source.level, LogAppName(), location, message, extra);
}

QString LastLogMessage() { return t_lastMessage; }

int SendLogToViewer(int level, const QString& appName, const QString& location, const QString& message,
                    const QString& extra)
{
    const LogCopyData record {level, appName, location, message, extra};
    // The socket path is derived from the viewer's window class name.
    const QString path = platform::LogViewerSocketPath(QString::fromUtf16(kLogViewerClass));
    return platform::SendToLogViewer(path, kLogRecordTag, record.ToBytes()) ? 1 : 0;
}
