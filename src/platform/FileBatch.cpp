#include "platform/FileBatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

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

thread_local FileBatch* t_redirect = nullptr;

QString SystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

QString Where(const QString& path, const QString& why)
{
    return QFileInfo(path).fileName() + QStringLiteral(": ") + why;
}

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

bool IsCommitTempName(const QString& candidate, const QString& targetName)
{
    const QString stem = QLatin1Char('.') + targetName + QLatin1String(kTempMark);
    if (candidate.size() != stem.size() + kTempRandom || !candidate.startsWith(stem))
        return false;
    for (qsizetype i = stem.size(); i < candidate.size(); ++i) {
        const char16_t c = candidate[i].unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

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
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Still the file that was opened once it is locked: the name is not someone else's by now.
        struct stat held, named;
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::lstat(path.constData(), &named) == 0 && SameFile(held, named))
            ::unlink(path.constData());
        ::close(fd);
    }
}

// A temporary file written for a target, still open: its lock marks it as in use until it is renamed.
struct Temporary {
    QByteArray name;
    int fd = -1;
};

void Release(const Temporary& t, bool unlinkIt)
{
    if (unlinkIt)
        ::unlink(t.name.constData());
    ::close(t.fd);
}

// Creates a new temporary file for `target` and locks it; the lock, held until the file is renamed or removed,
// marks it as in use. Another commit's sweep may take a file in the moment between its creation and its lock;
// such a file is given up (the sweep removes it) and another one made. Returns the descriptor, with the file's
// name in `name`, or -1 with `why` set.
int CreateLocked(const QString& target, QByteArray* name, QString* why)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray tmpl = TempTemplate(target);
        const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
        if (fd < 0) {
            *why = SystemError();
            return -1;
        }
        struct stat held, named;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && held.st_nlink > 0
            && ::lstat(tmpl.constData(), &named) == 0 && SameFile(held, named)) {
            *name = tmpl;
            return fd;
        }
        ::close(fd);
    }
    errno = EBUSY;
    *why = SystemError();
    return -1;
}

// Writes `bytes` into a new temporary file beside `target` and flushes it to the disk. Returns the temporary
// file, open and locked, or one without a name with `why` set.
Temporary WriteTemporary(const QString& target, const QByteArray& bytes, QString* why)
{
    const QByteArray name = QFile::encodeName(target);
    QByteArray tmpl;
    const int fd = CreateLocked(target, &tmpl, why);
    if (fd < 0)
        return Temporary();
    // Keep the permissions of the file being replaced; a new file gets the usual 0644.
    struct stat st;
    ::fchmod(fd, ::stat(name.constData(), &st) == 0 ? (st.st_mode & 07777) : 0644);

    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0 && why->isEmpty()) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno != EINTR)
                *why = SystemError();
            continue;
        }
        p += n;
        left -= n;
    }
    if (why->isEmpty() && ::fsync(fd) != 0)
        *why = SystemError();
    if (why->isEmpty()) {
        const auto& hook = FaultHook();
        if (hook && !hook(QFile::decodeName(tmpl)))
            *why = QStringLiteral("interrupted");
    }
    if (!why->isEmpty()) {
        Release(Temporary{tmpl, fd}, true);
        return Temporary();
    }
    // Closed after its rename, so that the lock lasts as long as the name; fsync has reported any write error.
    return Temporary{tmpl, fd};
}

// Makes renames and removals in `folders` durable.
void SyncFolders(const QSet<QString>& folders)
{
    for (const QString& folder : folders) {
        const int dfd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }
}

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

bool FileBatch::Commit(QString* error) const
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };

    // What interrupted commits to these files left behind goes first.
    for (const Entry& e : m_entries)
        RemoveLeftoverTempFiles(e.path);

    // Phase 1: every new content complete on the disk under a temporary name.
    QList<Temporary> temps;
    for (const Entry& e : m_entries) {
        if (e.remove)
            continue;
        QString why;
        const Temporary temp = WriteTemporary(e.path, e.bytes, &why);
        if (temp.name.isEmpty()) {
            for (const Temporary& t : temps)
                Release(t, true);
            return fail(Where(e.path, why));
        }
        temps << temp;
    }

    // Phase 2: renames and removals, in the order given.
    QSet<QString> folders;
    int next = 0;
    for (const Entry& e : m_entries) {
        folders << QFileInfo(e.path).absolutePath();
        const QByteArray target = QFile::encodeName(e.path);
        const int unused = next;  // the first temporary file not renamed yet
        bool done;
        if (e.remove) {
            done = ::unlink(target.constData()) == 0 || errno == ENOENT;
        } else {
            done = ::rename(temps[next].name.constData(), target.constData()) == 0;
            if (done)
                Release(temps[next], false);
            ++next;
        }
        if (!done) {
            const QString why = SystemError();
            for (int i = unused; i < temps.size(); ++i)
                Release(temps[i], true);
            SyncFolders(folders);
            return fail(Where(e.path, why));
        }
    }
    SyncFolders(folders);
    return true;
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

}  // namespace platform
