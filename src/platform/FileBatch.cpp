#include "platform/FileBatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Set by tests only, before any commit runs.
std::function<bool(const QString&)>& FaultHook()
{
    static std::function<bool(const QString&)> hook;
    return hook;
}

std::function<int(CommitCall, const QString&)>& CallFaultHook()
{
    static std::function<int(CommitCall, const QString&)> hook;
    return hook;
}

// The result of a system call made for `target`, unless a test makes it fail with an error number of its own.
// `call` makes the call, so a call a test fails is not made, except `close`, which always is (see Close).
template <typename Call> int Checked(CommitCall which, const QString& target, Call call)
{
    if (const auto& hook = CallFaultHook()) {
        if (const int injected = hook(which, target)) {
            errno = injected;
            return -1;
        }
    }
    return call();
}

thread_local FileBatch* t_redirect = nullptr;

QString SystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// `why` something failed, after the full path of the file or folder it failed at.
QString Where(const QString& path, const QString& why) { return path + QStringLiteral(": ") + why; }

// What every temporary file of a commit to "<name>" is called, beside it: ".<name>" + kTempMark + six letters
// or digits. Hidden, and marked as the tool's own, so that no file a user keeps there is taken for one.
constexpr char kTempMark[] = ".varnelconfig-";
constexpr int kTempRandom = 6;

QByteArray TempTemplate(const QString& target)
{
    const QFileInfo info(target);
    return QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()) + kTempMark
           + QByteArray(kTempRandom, 'X');
}

// True when `candidate` is the name of a temporary file of a commit to `targetName`: ".<targetName>", kTempMark,
// then kTempRandom letters or digits.
bool IsCommitTempName(const QString& candidate, const QString& targetName)
{
    const QString stem = QLatin1Char('.') + targetName + QLatin1String(kTempMark);
    if (candidate.size() != stem.size() + kTempRandom || !candidate.startsWith(stem))
        return false;
    return std::all_of(candidate.begin() + stem.size(), candidate.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
    });
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Opens `path` for reading and locks it, when it is a regular file (not a link) that no running commit holds;
// -1 otherwise, or when the name no longer leads to the file that was opened once it is locked.
int OpenUnheld(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat held, named;
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::lstat(path.constData(), &named) == 0 && SameFile(held, named))
        return fd;
    ::close(fd);
    return -1;
}

// Removes the temporary files that interrupted commits to `target` left beside it. A commit holds a lock on
// its temporary file until the file is renamed, so one that is still being written is skipped; symbolic
// links, folders and every other name are never touched.
void RemoveLeftoverTempFiles(const QString& target)
{
    const QFileInfo info(target);
    const QString name = info.fileName();
    const QDir dir = info.absoluteDir();
    const QStringList candidates =
        dir.entryList({QLatin1Char('.') + name + QLatin1String(kTempMark) + QStringLiteral("*")},
                      QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& candidate : candidates) {
        if (!IsCommitTempName(candidate, name))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(candidate));
        const int fd = OpenUnheld(path);
        if (fd < 0)
            continue;
        ::unlink(path.constData());
        ::close(fd);
    }
}

// A file of a commit beside its target: open for writing through `fd` (-1 once it is complete and closed) and
// locked through `hold` until it is renamed or removed, which marks it as in use.
struct Temporary {
    QByteArray name;
    int fd = -1;
    int hold = -1;
};

void Release(Temporary& t, bool unlinkIt)
{
    if (t.hold < 0)
        return;
    if (unlinkIt)
        ::unlink(t.name.constData());
    if (t.fd >= 0)
        ::close(t.fd);
    ::close(t.hold);
    t = Temporary();
}

// Creates a new temporary file for `target` and locks it. Another commit's sweep may take a file in the moment
// between its creation and its lock; such a file is given up (the sweep removes it) and another one made.
// Returns it, or one that is not open with `why` set.
Temporary CreateLocked(const QString& target, QString* why)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = TempTemplate(target);
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            *why = SystemError();
            return Temporary();
        }
        struct stat held, named;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && held.st_nlink > 0
            && ::lstat(name.constData(), &named) == 0 && SameFile(held, named)) {
            // The lock belongs to the open file, which `hold` keeps open after `fd` is closed.
            const int hold = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
            if (hold >= 0)
                return Temporary{name, fd, hold};
            *why = SystemError();
            ::unlink(name.constData());
            ::close(fd);
            return Temporary();
        }
        ::close(fd);
    }
    errno = EBUSY;
    *why = SystemError();
    return Temporary();
}

// True for a system call's result of 0; else false, with `why` set from errno.
bool Succeeded(int result, QString* why)
{
    if (result == 0)
        return true;
    *why = SystemError();
    return false;
}

bool WriteAll(int fd, const QByteArray& bytes, QString* why)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *why = SystemError();
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// Closes the writing side of `t`; an error the close reports (a write the system could not finish) fails it.
bool Close(Temporary& t, const QString& target, QString* why)
{
    const int closed = ::close(t.fd);
    t.fd = -1;
    return Succeeded(Checked(CommitCall::Close, target, [closed] { return closed; }), why);
}

// A new temporary file for `target` holding `bytes` with permissions `mode`, flushed to the disk and closed
// (still locked). Returns one that is not open, with `why` set, on failure.
Temporary WriteTemporary(const QString& target, const QByteArray& bytes, mode_t mode, QString* why)
{
    Temporary t = CreateLocked(target, why);
    if (t.hold < 0)
        return t;
    const bool ok = Succeeded(Checked(CommitCall::Chmod, target, [&] { return ::fchmod(t.fd, mode); }), why)
                    && WriteAll(t.fd, bytes, why) && Succeeded(::fsync(t.fd), why) && Close(t, target, why);
    if (!ok)
        Release(t, true);
    return t;
}

// Fails, with `why` naming it, when what stands at `target` cannot be replaced by a file or removed as one: a
// folder, a named pipe, a socket or a device. A symbolic link there is replaced or removed itself, never what
// it points to.
bool CheckTarget(const QString& target, QString* why)
{
    struct stat st;
    if (::lstat(QFile::encodeName(target).constData(), &st) != 0) {
        if (errno == ENOENT)
            return true;
    } else if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
        return true;
    } else {
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP;
    }
    *why = Where(target, SystemError());
    return false;
}

// Syncs `folder`, so that the renames and removals in it last. False, with errno saying why, when the system
// reports that it could not; a file system that cannot sync a folder at all is no failure.
bool SyncFolder(const QString& folder)
{
    const int dfd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return false;
    const bool synced = Checked(CommitCall::SyncFolder, folder, [dfd] { return ::fsync(dfd); }) == 0 || errno == EINVAL
                        || errno == EROFS;
    const int err = errno;
    ::close(dfd);
    errno = err;
    return synced;
}

// Makes renames and removals in `folders` durable. False, with `why` naming the first folder that failed, when
// the system reports that it could not.
bool SyncFolders(const QStringList& folders, QString* why)
{
    bool ok = true;
    for (const QString& folder : folders) {
        if (!SyncFolder(folder) && ok) {
            *why = Where(folder, SystemError());
            ok = false;
        }
    }
    return ok;
}

// Exclusive locks on the folders of a commit, held from its sweep to its last folder sync, so that two commits
// into one folder (from two copies of the tool, say) never interleave: the second waits for the first. A lock
// is an flock on the open folder, which FAT and exFAT file systems support as well as the others; it ends with
// the process, even one that is killed. On a file system that cannot lock (some network file systems), the
// commit goes on without the lock.
class FolderLocks {
public:
    FolderLocks() = default;
    ~FolderLocks()
    {
        for (const int fd : m_held)
            ::close(fd);
    }
    FolderLocks(const FolderLocks&) = delete;
    FolderLocks& operator=(const FolderLocks&) = delete;

    // Locks each of `folders`, in order, waiting as long as another commit holds one. False, with `why`
    // naming the folder, when a folder cannot be opened.
    bool Lock(const QStringList& folders, QString* why)
    {
        for (const QString& folder : folders) {
            const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) {
                *why = Where(folder, SystemError());
                return false;
            }
            m_held << fd;
            while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
        return true;
    }

private:
    QList<int> m_held;
};

}  // namespace

void FileBatch::Write(const QString& path, const QByteArray& bytes)
{
    m_entries.removeIf([&](const Entry& e) { return e.path == path; });
    m_entries.append(Entry{path, bytes.isNull() ? QByteArray("") : bytes, false});
}

void FileBatch::Remove(const QString& path)
{
    m_entries.removeIf([&](const Entry& e) { return e.path == path; });
    m_entries.append(Entry{path, QByteArray(), true});
}

bool FileBatch::Find(const QString& path, QByteArray* bytes) const
{
    for (const Entry& e : m_entries) {
        if (e.path != path)
            continue;
        if (bytes)
            *bytes = e.bytes;
        return true;
    }
    return false;
}

bool FileBatch::Commit(QString* error, QStringList* changed) const
{
    QList<Temporary> temps;  // one for each write, in order
    const auto finish = [&](bool ok, const QString& why, const QStringList& left) {
        for (Temporary& t : temps)
            Release(t, true);
        if (error)
            *error = why;
        if (changed)
            *changed = left;
        return ok;
    };
    // Sorted, so that two commits into the same folders lock them in the same order and cannot wait for each
    // other.
    QStringList folders;
    for (const Entry& e : m_entries)
        folders << QFileInfo(e.path).absolutePath();
    folders.sort();
    folders.removeDuplicates();

    FolderLocks locks;
    QString why;
    if (!locks.Lock(folders, &why))
        return finish(false, why, {});
    for (const Entry& e : m_entries) {
        if (!CheckTarget(e.path, &why))
            return finish(false, why, {});
    }
    for (const Entry& e : m_entries)
        RemoveLeftoverTempFiles(e.path);

    // Phase 1: every new content complete on the disk under a temporary name.
    for (const Entry& e : m_entries) {
        if (e.remove)
            continue;
        // Keep the permissions of the file being replaced; a new file, or one for a link, gets the usual 0644.
        struct stat st;
        const bool file = ::lstat(QFile::encodeName(e.path).constData(), &st) == 0 && S_ISREG(st.st_mode);
        temps << WriteTemporary(e.path, e.bytes, file ? (st.st_mode & 07777) : 0644, &why);
        if (temps.last().hold < 0)
            return finish(false, Where(e.path, why), {});
        const auto& hook = FaultHook();
        if (hook && !hook(QFile::decodeName(temps.last().name)))
            return finish(false, Where(e.path, QStringLiteral("interrupted")), {});
    }

    // Phase 2: renames and removals, in the order given. A refused one stops the commit there; the targets
    // before it stay changed.
    QStringList done;
    qsizetype next = 0;
    for (const Entry& e : m_entries) {
        const QByteArray target = QFile::encodeName(e.path);
        bool ok = false;
        bool touched = false;
        if (e.remove) {
            touched = ::unlink(target.constData()) == 0;
            ok = touched || errno == ENOENT;
        } else {
            Temporary& t = temps[next++];
            ok = Checked(CommitCall::Rename, e.path, [&] { return ::rename(t.name.constData(), target.constData()); })
                 == 0;
            if (ok)
                Release(t, false);
            touched = ok;
        }
        if (!ok) {
            why = Where(e.path, SystemError());
            QString ignored;
            SyncFolders(folders, &ignored);
            return finish(false, why, done);
        }
        if (touched)
            done << e.path;
    }
    if (!SyncFolders(folders, &why))
        return finish(false, why, done);
    return finish(true, QString(), {});
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    if (t_redirect) {
        t_redirect->Write(path, bytes);
        return true;
    }
    FileBatch batch;
    batch.Write(path, bytes);
    return batch.Commit(error);
}

bool RemoveWholeFile(const QString& path, QString* error)
{
    if (t_redirect) {
        t_redirect->Remove(path);
        return true;
    }
    FileBatch batch;
    batch.Remove(path);
    return batch.Commit(error);
}

FileBatchRedirect::FileBatchRedirect(FileBatch* batch) : m_previous(t_redirect) { t_redirect = batch; }

FileBatchRedirect::~FileBatchRedirect() { t_redirect = m_previous; }

void SetCommitFaultHook(std::function<bool(const QString&)> hook) { FaultHook() = std::move(hook); }

void SetCommitCallFaultHook(std::function<int(CommitCall, const QString&)> hook) { CallFaultHook() = std::move(hook); }

}  // namespace platform
