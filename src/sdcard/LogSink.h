#pragma once
// Diagnostic records of the card formatter, sent to the outside log viewer when one runs and dropped
// otherwise.

#include <QByteArray>
#include <QString>

#include <cstddef>

// The viewer's window class, which also names the socket it listens on.
inline constexpr char16_t kLogViewerClass[] = u"VEXTRAL Frameworks LogWnd2";
// Tag of every record (the copy-data identifier the viewer expects).
inline constexpr unsigned kLogRecordTag = 0xFEFF;

// One record as the viewer receives it: 12292 bytes, numbers little-endian, texts UTF-16LE, each cut to its
// field with a closing zero character and zero-filled after it.
struct LogCopyData {
    static constexpr std::size_t kSize = 12292;
    static constexpr std::size_t kLevelOffset = 0;
    static constexpr std::size_t kAppNameOffset = 4;      // 1024 characters
    static constexpr std::size_t kLocationOffset = 2052;  // 1024 characters
    static constexpr std::size_t kMessageOffset = 4100;   // 2048 characters
    static constexpr std::size_t kExtraOffset = 8196;     // 2048 characters

    int level = 0;
    QString appName;
    QString location;
    QString message;
    QString extra;

    QByteArray ToBytes() const;
};

// Who logs: level, source line, source file name (narrow, in the locale's character set) and an optional
// extra text.
struct LogSource {
    int level = 0;
    int line = 0;
    const char* file = nullptr;
    const char16_t* extra = nullptr;
};

#if defined(__FILE_NAME__)
#define VARNEL_LOG_SOURCE(level) (LogSource {(level), __LINE__, __FILE_NAME__, nullptr})
#else
#define VARNEL_LOG_SOURCE(level) (LogSource {(level), __LINE__, __FILE__, nullptr})
#endif

// Formats a printf-style message (cut to 1024 characters), builds the location "<line> line in <file>" and
// hands the record to SendLogToViewer. Safe from several threads.
void LogPrintf(const LogSource& source, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The message of the last record this thread formatted (whether a viewer took it or not); empty before any.
QString LastLogMessage();

// Sends one record to the viewer; 1 when a viewer took it, 0 when none runs.
int SendLogToViewer(int level, const QString& appName, const QString& location, const QString& message,
                    const QString& extra);

// The application's name as the records carry it: the executable's file name without its extension.
QString LogAppName();
