#pragma once
// Small file helpers shared by the tests.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Writes `bytes` to `path`, making its folder first; fails the running test when it cannot.
inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The bytes of `path`; empty when it cannot be read.
inline QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every name in `folder`, hidden ones too, with the bytes of each file (a folder or other special file: empty,
// a symbolic link: where it points).
inline QMap<QString, QByteArray> FolderState(const QString& folder)
{
    QMap<QString, QByteArray> state;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QFileInfo info(dir.filePath(name));
        state[name] = info.isSymLink() ? QFile::encodeName(info.symLinkTarget())
                      : info.isFile()  ? ReadFile(info.filePath())
                                       : QByteArray();
    }
    return state;
}

// `text` as a file in `encoding`: "UTF-8" and "UTF-16LE" with their byte-order marks, anything else UTF-8
// without a mark.
inline QByteArray EncodedText(const QString& text, const QString& encoding)
{
    if (encoding == QLatin1String("UTF-8"))
        return "\xef\xbb\xbf" + text.toUtf8();
    if (encoding == QLatin1String("UTF-16LE"))
        return "\xff\xfe" + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return text.toUtf8();
}

// A named pipe at `path` with a writer that waits for a reader. When something opens the pipe for reading, the
// writer closes it at once, so that reader sees an empty file instead of waiting for ever; Opened() tells
// whether that happened. Destruction ends the waiting writer.
class NamedPipe {
public:
    explicit NamedPipe(const QString& path) : m_path(QFile::encodeName(path))
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        m_made = ::mkfifo(m_path.constData(), 0644) == 0;
        if (m_made)
            m_writer = std::thread([this] {
                const int fd = ::open(m_path.constData(), O_WRONLY | O_CLOEXEC);
                if (!m_closing)
                    m_opened = true;
                if (fd >= 0)
                    ::close(fd);
            });
    }
    ~NamedPipe()
    {
        if (!m_made)
            return;
        // A reader of our own lets the writer's open return when nothing else opened the pipe.
        m_closing = !m_opened;
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_writer.join();
        if (fd >= 0)
            ::close(fd);
    }
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    bool IsMade() const { return m_made; }
    bool Opened() const { return m_opened; }

private:
    QByteArray m_path;
    bool m_made = false;
    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_closing{false};
    std::thread m_writer;
};
