#include "platform/FileBatch.h"

#include "platform/FileRead.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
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

// The error number every lock fails with, set by tests only; 0: locks are taken.
std::atomic<int> g_lockRefusal{0};

// flock(2), unless a test makes the file system refuse locks.
int Flock(int fd, int operation)
{
    if (const int refusal = g_lockRefusal.load()) {
        errno = refusal;
        return -1;
    }
    return ::flock(fd, operation);
}

thread_local FileBatch* t_redirect = nullptr;

QString SystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// `why` something failed, after the full path of the file or folder it failed at.
QString Where(const QString& path, const QString& why) { return path + QStringLiteral(": ") + why; }

// What every temporary file of a commit to "<name>" is called, beside it: ".<name>" + kTempMark + six letters
// or digits. Hidden, and marked as the tool's own, so that no file a user keeps there is taken for one.
constexpr char kTempMark[] = ".varnelconfig-";
constexpr int kTempRandom = 6;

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

// The time a lock is waited for; see SetFolderLockWait.
std::atomic<int> g_lockWaitMs{kFolderLockWaitMs};

using Clock = std::chrono::steady_clock;

Clock::time_point LockDeadline() { return Clock::now() + std::chrono::milliseconds(g_lockWaitMs.load()); }

// Takes the lock `operation` (LOCK_EX or LOCK_SH) on the open folder `fd`, waiting while another holds a lock in
// the way, but not past `deadline`. 0 once it is taken, EWOULDBLOCK when the wait ran out, else the error number of
// a file system that cannot lock.
int LockBy(int fd, int operation, Clock::time_point deadline)
{
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (Flock(fd, operation | LOCK_NB) == 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return errno;
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return EWOULDBLOCK;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

// True for the error numbers of a file system that refuses locks (a network share without its lock service, say).
bool LocksRefused(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS; }

// True when the file `st` was last written more than kLeftoverAgeSeconds ago, by this computer's clock: where locks
// are refused, a file of a commit that old is left over by one that ended.
bool WrittenLongAgo(const struct stat& st)
{
    timespec now;
    return ::clock_gettime(CLOCK_REALTIME, &now) == 0 && now.tv_sec - st.st_mtim.tv_sec > kLeftoverAgeSeconds;
}

// Seconds on a clock that goes on while the computer sleeps.
qint64 SecondsSinceBoot()
{
    timespec now;
    return ::clock_gettime(CLOCK_BOOTTIME, &now) == 0 ? qint64(now.tv_sec) : 0;
}

// Where the file system refuses locks, the file that stands in for a folder's lock: made by the commit that takes the
// folder, only if nothing stands there yet, and removed by it at its end.
constexpr char kFolderLockFile[] = ".varnelconfig-lock";

// Removes `name` from the folder `dirfd` when it is still the file `st`; true when it went.
bool RemoveIfSame(int dirfd, const char* name, const struct stat& st)
{
    struct stat named;
    return ::fstatat(dirfd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(st, named)
           && ::unlinkat(dirfd, name, 0) == 0;
}

// Takes the folder `dirfd` where its file system refuses locks: makes its lock file, waiting while another commit's
// stands there, but not past `deadline`; a lock file kLeftoverAgeSeconds old is a killed commit's and goes. 0 once it
// is taken, with `taken` the lock file's status, EWOULDBLOCK when the wait ran out, else the error number of a lock
// file that cannot be made.
int TakeLockFile(int dirfd, Clock::time_point deadline, struct stat* taken)
{
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        const int fd = ::openat(dirfd, kFolderLockFile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            const int error = ::fstat(fd, taken) == 0 ? 0 : errno;
            ::close(fd);
            if (error != 0)
                ::unlinkat(dirfd, kFolderLockFile, 0);
            return error;
        }
        if (errno == EINTR)
            continue;
        if (errno != EEXIST)
            return errno;
        struct stat found;
        if (::fstatat(dirfd, kFolderLockFile, &found, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;  // it went just now
            return errno;
        }
        if (S_ISREG(found.st_mode) && WrittenLongAgo(found) && RemoveIfSame(dirfd, kFolderLockFile, found))
            continue;
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return EWOULDBLOCK;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

// Commits of this process take their folders' locks one at a time, so that a commit waiting for a lock is not
// passed over for the whole wait by other threads taking it again and again.
std::timed_mutex& CommitsOfThisProcess()
{
    static std::timed_mutex mutex;
    return mutex;
}

// Opens `name` in the folder `dirfd` for reading, when it is a regular file (looked at first, without following a
// link: a pipe or a device is never opened) that no running commit can own: one whose lock it takes (a running
// commit holds its temporary file's until the rename) or, where the file system refuses locks, one last written
// kLeftoverAgeSeconds ago. -1 otherwise, or when the name no longer leads to the file that was opened.
int OpenUnheld(int dirfd, const QByteArray& name)
{
    struct stat held, named;
    ReadStatus status;
    const int fd = OpenRegularAt(dirfd, name.constData(), Links::NotFollowed, &held, &status);
    if (fd < 0)
        return -1;
    const bool leftOver = Flock(fd, LOCK_EX | LOCK_NB) == 0 || (LocksRefused(errno) && WrittenLongAgo(held));
    if (leftOver && ::fstatat(dirfd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named))
        return fd;
    ::close(fd);
    return -1;
}

// Removes from the folder `dirfd` the temporary files that interrupted commits to its files `targetNames` left.
// A commit holds a lock on its temporary file until the file is renamed, so one that is still being written is
// skipped (where the file system refuses locks, any that is not kLeftoverAgeSeconds old is); symbolic links,
// folders, pipes, devices and every other name are never touched.
void RemoveLeftoverTempFiles(int dirfd, const QStringList& targetNames)
{
    const int listed = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    DIR* dir = ::fdopendir(listed);
    if (!dir) {
        ::close(listed);
        return;
    }
    QList<QByteArray> leftovers;
    while (const dirent* entry = ::readdir(dir)) {
        const QString candidate = QFile::decodeName(entry->d_name);
        if (std::any_of(targetNames.begin(), targetNames.end(),
                        [&](const QString& target) { return IsCommitTempName(candidate, target); }))
            leftovers << QByteArray(entry->d_name);
    }
    ::closedir(dir);
    for (const QByteArray& name : leftovers) {
        const int fd = OpenUnheld(dirfd, name);
        if (fd < 0)
            continue;
        ::unlinkat(dirfd, name.constData(), 0);
        ::close(fd);
    }
}

// A file of a commit beside its target in the folder `dirfd`: open for writing through `fd` (-1 once it is
// complete and closed) and locked through `hold` until it is renamed or removed, which marks it as in use.
struct Temporary {
    int dirfd = -1;
    QByteArray name;
    int fd = -1;
    int hold = -1;
};

void Release(Temporary& t, bool unlinkIt)
{
    if (t.hold < 0)
        return;
    if (unlinkIt)
        ::unlinkat(t.dirfd, t.name.constData(), 0);
    if (t.fd >= 0)
        ::close(t.fd);
    ::close(t.hold);
    t = Temporary();
}

// A new name for a temporary file of a commit to `target`: ".<target>" + kTempMark + kTempRandom letters or digits.
QByteArray TempName(const QByteArray& target)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = '.' + target + kTempMark;
    for (int i = 0; i < kTempRandom; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(int(sizeof(kLetters) - 1))];
    return name;
}

// Creates a new temporary file for the file `name` of the folder `dirfd` (the full path `target`) and locks it (where
// the file system refuses locks, it stays unlocked). A file that cannot be locked goes at once: while another holds
// its lock (another commit's sweep may take a file in the moment between its creation and its lock) or the call was
// interrupted, another one is made; any other failure ends with its reason. Returns it, or one that is not open with
// `why` set.
Temporary CreateLocked(int dirfd, const QByteArray& name, const QString& target, QString* why)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray temp = TempName(name);
        const int fd = ::openat(dirfd, temp.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            *why = SystemError();
            return Temporary();
        }
        const int locked =
            Checked(CommitCall::Lock, target, [fd] { return Flock(fd, LOCK_EX | LOCK_NB); }) == 0 ? 0 : errno;
        struct stat held, named;
        const bool ours = ::fstat(fd, &held) == 0 && held.st_nlink > 0
                          && ::fstatat(dirfd, temp.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
                          && SameFile(held, named);
        if (ours && (locked == 0 || LocksRefused(locked))) {
            // The lock belongs to the open file, which `hold` keeps open after `fd` is closed.
            const int hold = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
            if (hold >= 0)
                return Temporary{dirfd, temp, fd, hold};
            *why = SystemError();
            ::unlinkat(dirfd, temp.constData(), 0);
            ::close(fd);
            return Temporary();
        }
        // Not locked, or no longer under its name (a sweep took it): the name goes only while it is still this file.
        if (ours)
            ::unlinkat(dirfd, temp.constData(), 0);
        ::close(fd);
        if (locked != 0 && locked != EWOULDBLOCK && locked != EINTR) {
            errno = locked;
            *why = SystemError();
            return Temporary();
        }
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

// A new temporary file for the file `name` of the folder `dirfd` (the full path `target`) holding `bytes` with
// permissions `mode`, flushed to the disk and closed (still locked). Returns one that is not open, with `why` set,
// on failure.
Temporary WriteTemporary(int dirfd, const QByteArray& name, const QString& target, const QByteArray& bytes, mode_t mode,
                         QString* why)
{
    Temporary t = CreateLocked(dirfd, name, target, why);
    if (t.hold < 0)
        return t;
    const bool ok = Succeeded(Checked(CommitCall::Chmod, target, [&] { return ::fchmod(t.fd, mode); }), why)
                    && WriteAll(t.fd, bytes, why)
                    && Succeeded(Checked(CommitCall::SyncFile, target, [&] { return ::fsync(t.fd); }), why)
                    && Close(t, target, why);
    if (!ok)
        Release(t, true);
    return t;
}

// 0 when what stands at `name` in the folder `dirfd` can be replaced by a file or removed as one (nothing, a
// regular file or a symbolic link, which is replaced itself); else why not: EISDIR for a folder, ENOTSUP for a named
// pipe, a socket or a device, or the error number of a name that cannot be looked at.
int RefusedTarget(int dirfd, const char* name)
{
    struct stat st;
    int error = 0;
    switch (KindAt(dirfd, name, Links::NotFollowed, &st, &error)) {
    case FileKind::None:
        return error == ENOENT ? 0 : error;
    case FileKind::Regular:
    case FileKind::Link:
        return 0;
    case FileKind::Folder:
        return EISDIR;
    case FileKind::Special:
        break;
    }
    return ENOTSUP;
}

// Fails, with `why` naming it by its full path `target`, when what stands at `name` in the folder `dirfd` cannot
// be replaced by a file or removed as one: a folder, a named pipe, a socket or a device. A symbolic link there is
// replaced or removed itself, never what it points to.
bool CheckTarget(int dirfd, const QByteArray& name, const QString& target, QString* why)
{
    const int refused = RefusedTarget(dirfd, name.constData());
    if (refused == 0)
        return true;
    errno = refused;
    *why = Where(target, SystemError());
    return false;
}

// A folder of a commit: open (and held) throughout, every step of the commit in it done through `fd`; `path`
// names it in messages.
struct CommitFolder {
    QString path;
    int fd = -1;
    bool owned = false;       // opened by the commit, which closes it
    bool lockFile = false;    // taken through its lock file (its file system refuses locks)
    struct stat lockStat {};  // that lock file
};

// Makes the renames and removals in `folders` durable. False, with `why` naming the first folder that failed, when
// the system reports that it could not; a file system that cannot sync a folder at all is no failure.
bool SyncFolders(const QList<CommitFolder>& folders, QString* why)
{
    bool ok = true;
    for (const CommitFolder& folder : folders) {
        const bool synced = Checked(CommitCall::SyncFolder, folder.path, [&] { return ::fsync(folder.fd); }) == 0
                            || errno == EINVAL || errno == EROFS;
        if (!synced && ok) {
            *why = Where(folder.path, SystemError());
            ok = false;
        }
    }
    return ok;
}

// The folders of a commit, open and locked exclusively from its sweep to its last folder sync, so that two
// commits into one folder (from two copies of the tool, say) never interleave: the second waits for the first,
// as it waits for a reader's shared lock. A lock is an flock on the open folder, which FAT and exFAT file systems
// support as well as the others; it ends with the process, even one that is killed. The wait is bounded: a lock
// that another program keeps for longer ends the commit. On a file system that refuses locks (some network file
// systems), the folder's lock file stands in for the lock.
class FolderLocks {
public:
    FolderLocks() = default;
    ~FolderLocks()
    {
        for (const CommitFolder& folder : m_folders) {
            if (folder.lockFile)
                RemoveIfSame(folder.fd, kFolderLockFile, folder.lockStat);
            if (folder.owned)
                ::close(folder.fd);
            else if (m_process.owns_lock())
                Flock(folder.fd, LOCK_UN);
        }
    }
    FolderLocks(const FolderLocks&) = delete;
    FolderLocks& operator=(const FolderLocks&) = delete;

    // Opens each of `paths` (in order, following links as the paths lead), or takes `held` when it is given.
    // False, with `why` naming the folder, when a folder cannot be opened.
    bool Open(const QStringList& paths, const HeldFolder* held, QString* why)
    {
        if (held) {
            m_folders << CommitFolder{held->Path(), held->Descriptor(), false};
            return true;
        }
        for (const QString& path : paths) {
            const int fd = OpenFolder(path);
            if (fd < 0) {
                *why = Where(path, SystemError());
                return false;
            }
            m_folders << CommitFolder{path, fd, true};
        }
        return true;
    }

    // Locks every folder, in order, waiting at most the folder lock wait in all. False, with `why` naming the
    // folder, when another program held one for longer (`busy` set) or a lock failed otherwise than by the file
    // system's refusal of locks.
    bool Lock(QString* why, bool* busy)
    {
        const Clock::time_point deadline = LockDeadline();
        m_process = std::unique_lock<std::timed_mutex>(CommitsOfThisProcess(), deadline);
        for (CommitFolder& folder : m_folders) {
            int locked = m_process.owns_lock() ? LockBy(folder.fd, LOCK_EX, deadline) : EWOULDBLOCK;
            if (LocksRefused(locked)) {
                locked = TakeLockFile(folder.fd, deadline, &folder.lockStat);
                folder.lockFile = locked == 0;
                if (folder.lockFile && m_lockFileSince < 0)
                    m_lockFileSince = SecondsSinceBoot();
            }
            if (locked != 0) {
                *busy = locked == EWOULDBLOCK;
                errno = locked;
                *why = Where(folder.path, SystemError());
                return false;
            }
        }
        return true;
    }

    const QList<CommitFolder>& Folders() const { return m_folders; }

    // True when a folder was taken through its lock file half of kLeftoverAgeSeconds ago or more: soon another
    // commit may take what this one wrote there as left over.
    bool Expiring() const
    {
        return m_lockFileSince >= 0 && SecondsSinceBoot() - m_lockFileSince >= kLeftoverAgeSeconds / 2;
    }

private:
    QList<CommitFolder> m_folders;
    std::unique_lock<std::timed_mutex> m_process;
    qint64 m_lockFileSince = -1;  // when the first lock file was taken, in SecondsSinceBoot
};

}  // namespace

HeldFolder::~HeldFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int HeldFolder::Open(const QString& root, const QString& name)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path = root.endsWith(QLatin1Char('/')) ? root + name : root + QLatin1Char('/') + name;
    const int rootFd = OpenFolder(root);
    if (rootFd < 0)
        return errno;
    m_fd = OpenFolderAt(rootFd, QFile::encodeName(name).constData());
    const int error = m_fd < 0 ? errno : 0;
    ::close(rootFd);
    return error;
}

bool HeldFolder::IsSame(const HeldFolder& other) const
{
    struct stat a, b;
    return m_fd >= 0 && other.m_fd >= 0 && ::fstat(m_fd, &a) == 0 && ::fstat(other.m_fd, &b) == 0 && SameFile(a, b);
}

bool HeldFolder::HoldsSpecialFile(const QString& name) const
{
    const int refused = RefusedTarget(m_fd, QFile::encodeName(name).constData());
    return refused == EISDIR || refused == ENOTSUP;
}

void FileBatch::Write(const QString& path, const QByteArray& bytes, FileAccess access)
{
    m_entries.removeIf([&](const Entry& e) { return e.path == path; });
    m_entries.append(Entry{path, bytes.isNull() ? QByteArray("") : bytes, false, access});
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

bool FileBatch::Commit(QString* error, QStringList* changed, bool* folderBusy) const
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
    if (folderBusy)
        *folderBusy = false;
    // Sorted, so that two commits into the same folders lock them in the same order and cannot wait for each
    // other.
    QStringList paths;
    for (const Entry& e : m_entries)
        paths << QFileInfo(e.path).absolutePath();
    paths.sort();
    paths.removeDuplicates();

    FolderLocks locks;
    QString why;
    if (!locks.Open(paths, m_folder.get(), &why))
        return finish(false, why, {});
    bool busy = false;
    if (!locks.Lock(&why, &busy)) {
        if (folderBusy)
            *folderBusy = busy;
        return finish(false, why, {});
    }
    const QList<CommitFolder>& folders = locks.Folders();
    // Each target as its folder's descriptor and its name there.
    struct Place {
        int dirfd;
        QByteArray name;
    };
    QList<Place> places;
    for (const Entry& e : m_entries) {
        const QFileInfo info(e.path);
        const int dirfd = m_folder ? m_folder->Descriptor() : folders[paths.indexOf(info.absolutePath())].fd;
        places << Place{dirfd, QFile::encodeName(info.fileName())};
    }
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (!CheckTarget(places[i].dirfd, places[i].name, m_entries[i].path, &why))
            return finish(false, why, {});
    }
    for (const CommitFolder& folder : folders) {
        QStringList names;
        for (const Place& place : places)
            if (place.dirfd == folder.fd)
                names << QFile::decodeName(place.name);
        RemoveLeftoverTempFiles(folder.fd, names);
    }

    // Phase 1: every new content complete on the disk under a temporary name.
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        if (e.remove)
            continue;
        // Keep the permissions of the file being replaced; a new file, or one for a link, gets the usual 0644.
        struct stat st;
        const bool file =
            KindAt(places[i].dirfd, places[i].name.constData(), Links::NotFollowed, &st) == FileKind::Regular;
        const mode_t mode = e.access == FileAccess::OwnerOnly ? 0600 : file ? (st.st_mode & 07777) : 0644;
        temps << WriteTemporary(places[i].dirfd, places[i].name, e.path, e.bytes, mode, &why);
        if (temps.last().hold < 0)
            return finish(false, Where(e.path, why), {});
        const auto& hook = FaultHook();
        if (hook && !hook(QFileInfo(e.path).absolutePath() + QLatin1Char('/') + QFile::decodeName(temps.last().name)))
            return finish(false, Where(e.path, QStringLiteral("interrupted")), {});
    }

    // Where a lock file holds a folder, nothing is renamed once another commit may soon take this one's files as
    // left over.
    if (locks.Expiring()) {
        errno = ETIMEDOUT;
        return finish(false, Where(folders.first().path, SystemError()), {});
    }

    // Phase 2: renames and removals, in the order given. A refused one stops the commit there; the targets
    // before it stay changed.
    QStringList done;
    qsizetype next = 0;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        const Place& place = places[i];
        bool ok = false;
        bool touched = false;
        if (e.remove) {
            touched = ::unlinkat(place.dirfd, place.name.constData(), 0) == 0;
            ok = touched || errno == ENOENT;
        } else {
            Temporary& t = temps[next++];
            ok = Checked(
                     CommitCall::Rename, e.path,
                     [&] { return ::renameat(place.dirfd, t.name.constData(), place.dirfd, place.name.constData()); })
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

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error, FileAccess access)
{
    if (t_redirect) {
        t_redirect->Write(path, bytes, access);
        return true;
    }
    FileBatch batch;
    batch.Write(path, bytes, access);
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

bool SyncFolder(const QString& path)
{
    const int fd = OpenFolder(path);
    if (fd < 0)
        return false;
    QString why;
    const bool synced = SyncFolders({CommitFolder{path, fd, true}}, &why);
    ::close(fd);
    return synced;
}

FileBatchRedirect::FileBatchRedirect(FileBatch* batch) : m_previous(t_redirect) { t_redirect = batch; }

FileBatchRedirect::~FileBatchRedirect() { t_redirect = m_previous; }

void SetFolderLockWait(int milliseconds) { g_lockWaitMs = std::max(0, milliseconds); }

FolderReadLock::FolderReadLock(const QString& folder, Wait wait)
{
    m_fd = OpenFolder(folder);
    if (m_fd >= 0)
        m_busy = LockBy(m_fd, LOCK_SH, wait == Wait::None ? Clock::now() : LockDeadline()) == EWOULDBLOCK;
}

FolderReadLock::~FolderReadLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void SetCommitFaultHook(std::function<bool(const QString&)> hook) { FaultHook() = std::move(hook); }

void SetCommitCallFaultHook(std::function<int(CommitCall, const QString&)> hook) { CallFaultHook() = std::move(hook); }

void SetLockRefusal(int error) { g_lockRefusal = error; }

}  // namespace platform
