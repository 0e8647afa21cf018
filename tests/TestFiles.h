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
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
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

// Counts the opens of what a path names (a link: of what it leads to), as the kernel reports them.
class OpenWatch {
public:
    explicit OpenWatch(const QString& path) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Closes are watched too: two opens in a row, neither read yet, would be merged into one event.
        if (m_fd >= 0 && ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE) < 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~OpenWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool IsWatching() const { return m_fd >= 0; }
    // The opens since the last call (or since the watch began).
    int Opens()
    {
        int opens = 0;
        alignas(inotify_event) char events[4096];
        for (ssize_t size; m_fd >= 0 && (size = ::read(m_fd, events, sizeof events)) > 0;) {
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                opens += (event->mask & IN_OPEN) ? 1 : 0;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return opens;
    }

private:
    int m_fd;
};

// What a reader or a writer of whole files may find under a file's name, made at `path` for as long as it lives:
// "regular" (holding `bytes`), "link" (a symbolic link to a regular file beside it holding `bytes`), "pipe" (a named
// pipe whose writer lets a reader that opens it go on, see NamedPipe), "socket" (a listening local socket),
// "device" (a node of the null device), "folder" or "missing". Opens() counts the opens of what stands there.
class FileOfKind {
public:
    FileOfKind(const QString& path, const QString& kind, const QByteArray& bytes = {})
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        const QByteArray native = QFile::encodeName(path);
        if (kind == QLatin1String("regular") || kind == QLatin1String("link")) {
            const QString file = kind == QLatin1String("link") ? path + QStringLiteral(".target") : path;
            QFile f(file);
            m_made = f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
            f.close();
            if (kind == QLatin1String("link"))
                m_made = m_made && QFile::link(file, path);
        } else if (kind == QLatin1String("pipe")) {
            m_pipe = std::make_unique<NamedPipe>(path);
            m_made = m_pipe->IsMade();
        } else if (kind == QLatin1String("socket")) {
            m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            m_made = m_socket >= 0 && size_t(native.size()) < sizeof(address.sun_path);
            if (m_made) {
                std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
                m_made = ::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0
                         && ::listen(m_socket, 1) == 0;
            }
        } else if (kind == QLatin1String("device")) {
            m_made = ::mknod(native.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        } else if (kind == QLatin1String("folder")) {
            m_made = QDir().mkpath(path);
        } else {
            m_made = kind == QLatin1String("missing");
        }
        if (m_made && kind != QLatin1String("missing"))
            m_watch = std::make_unique<OpenWatch>(path);
    }
    ~FileOfKind()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    FileOfKind(const FileOfKind&) = delete;
    FileOfKind& operator=(const FileOfKind&) = delete;

    // False when it could not be made (a device node needs the right to make one).
    bool IsMade() const { return m_made; }
    int Opens() { return m_watch ? m_watch->Opens() : 0; }

private:
    bool m_made = false;
    int m_socket = -1;
    std::unique_ptr<NamedPipe> m_pipe;
    std::unique_ptr<OpenWatch> m_watch;
};

// A file system mounted for a test, unmounted when it goes. Mounting needs the right to (root, here); Make()
// gives none without it.
class TestMount {
public:
    // A new empty tmpfs (read-only when `readOnly`) at the folder `at`, or the file or folder `from` bound over
    // `at`.
    static std::unique_ptr<TestMount> Tmpfs(const QString& at, bool readOnly = false)
    {
        return Make(QByteArray("tmpfs"), at, "tmpfs", readOnly ? MS_RDONLY : 0);
    }
    static std::unique_ptr<TestMount> Bind(const QString& from, const QString& at)
    {
        return Make(QFile::encodeName(from), at, nullptr, MS_BIND);
    }
    // `from` bound over `at` and made read-only there: writes through `at` fail with EROFS, whoever writes.
    static std::unique_ptr<TestMount> ReadOnlyBind(const QString& from, const QString& at)
    {
        std::unique_ptr<TestMount> mount = Bind(from, at);
        if (mount && ::mount(nullptr, mount->m_at.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return nullptr;
        return mount;
    }
    ~TestMount() { ::umount2(m_at.constData(), MNT_DETACH); }
    TestMount(const TestMount&) = delete;
    TestMount& operator=(const TestMount&) = delete;

private:
    explicit TestMount(const QByteArray& at) : m_at(at) {}
    static std::unique_ptr<TestMount> Make(const QByteArray& source, const QString& at, const char* type,
                                           unsigned long flags)
    {
        const QByteArray target = QFile::encodeName(at);
        if (::mount(source.constData(), target.constData(), type, flags, nullptr) != 0)
            return nullptr;
        return std::unique_ptr<TestMount>(new TestMount(target));
    }
    QByteArray m_at;
};
