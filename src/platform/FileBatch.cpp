#include "platform/FileBatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <climits>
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

char16_t CodeOf(QChar c) { return c.unicode(); }
char16_t CodeOf(char c) { return char16_t(uchar(c)); }

// True when `name` (a QString or a QByteArray) is `stem` followed by kTempRandom letters or digits.
template <typename Text> bool IsStemAndRandom(const Text& name, const Text& stem)
{
    if (name.size() != stem.size() + kTempRandom || !name.startsWith(stem))
        return false;
    for (qsizetype i = stem.size(); i < name.size(); ++i) {
        const char16_t c = CodeOf(name[i]);
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

bool IsCommitTempName(const QString& candidate, const QString& targetName)
{
    return IsStemAndRandom(candidate, QLatin1Char('.') + targetName + QLatin1String(kTempMark));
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

// Creates a new file named after `pattern` (its last six letters "XXXXXX") and locks it. Another commit's sweep
// may take a file in the moment between its creation and its lock; such a file is given up (the sweep removes
// it) and another one made. Returns it, or one that is not open with `why` set.
Temporary CreateLockedFile(const QByteArray& pattern, QString* why)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray tmpl = pattern;
        const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
        if (fd < 0) {
            *why = SystemError();
            return Temporary();
        }
        struct stat held, named;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && held.st_nlink > 0
            && ::lstat(tmpl.constData(), &named) == 0 && SameFile(held, named)) {
            // The lock belongs to the open file, which `hold` keeps open after `fd` is closed.
            const int hold = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
            if (hold >= 0)
                return Temporary{tmpl, fd, hold};
            *why = SystemError();
            ::unlink(tmpl.constData());
            ::close(fd);
            return Temporary();
        }
        ::close(fd);
    }
    errno = EBUSY;
    *why = SystemError();
    return Temporary();
}

// A new temporary file for `target`, locked.
Temporary CreateLocked(const QString& target, QString* why) { return CreateLockedFile(TempTemplate(target), why); }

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

// What stood at a target before the commit, kept beside it until every rename is done, so that a failure after
// some of them can put it back.
struct Kept {
    enum Kind { Nothing, File, Link } kind = Nothing;
    Temporary copy;   // File: a copy of its bytes and permissions. Link: a name held for putting the link back.
    QByteArray link;  // Link: where it pointed
};

// Reads what stands at `target` into `kept`. A folder or another special file there cannot be replaced by a
// file and put back, so it fails the commit before anything changes.
bool Keep(const QString& target, Kept* kept, QString* why)
{
    const QByteArray name = QFile::encodeName(target);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0) {
        if (errno == ENOENT)
            return true;
        *why = SystemError();
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        QByteArray link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(name.constData(), link.data(), size_t(link.size()));
        if (n < 0) {
            *why = SystemError();
            return false;
        }
        link.truncate(n);
        kept->kind = Kept::Link;
        kept->link = link;
        kept->copy = CreateLocked(target, why);
        return kept->copy.hold >= 0;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP;
        *why = SystemError();
        return false;
    }
    QFile in(target);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        *why = in.errorString();
        return false;
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        *why = in.errorString();
        return false;
    }
    kept->kind = Kept::File;
    kept->copy = CreateLocked(target, why);
    if (kept->copy.hold < 0)
        return false;
    // Flushed only when it is put back.
    const mode_t mode = st.st_mode & 07777;
    return Succeeded(Checked(CommitCall::Chmod, target, [&] { return ::fchmod(kept->copy.fd, mode); }), why)
           && WriteAll(kept->copy.fd, bytes, why);
}

// Puts back at `target` what `kept` holds. False when it could not.
bool PutBack(const QString& target, Kept& kept)
{
    const QByteArray name = QFile::encodeName(target);
    Temporary& copy = kept.copy;
    switch (kept.kind) {
    case Kept::Nothing:
        return ::unlink(name.constData()) == 0 || errno == ENOENT;
    case Kept::File: {
        QString why;
        if (::fsync(copy.fd) != 0 || !Close(copy, target, &why))
            return false;
        break;
    }
    case Kept::Link:
        // The held name is given to a new link.
        if (::unlink(copy.name.constData()) != 0 || ::symlink(kept.link.constData(), copy.name.constData()) != 0)
            return false;
        break;
    }
    if (Checked(CommitCall::Rename, target, [&] { return ::rename(copy.name.constData(), name.constData()); }) != 0)
        return false;
    Release(copy, false);
    return true;
}

// Syncs `folder`, so that the renames and removals in it last. False, with errno saying why, when the system
// reports that it could not; a file system that cannot sync a folder at all is no failure. A test can fail the
// sync of a commit's folders (`faultable`).
bool SyncFolder(const QString& folder, bool faultable)
{
    const int dfd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return false;
    const auto sync = [dfd] { return ::fsync(dfd); };
    const bool synced =
        (faultable ? Checked(CommitCall::SyncFolder, folder, sync) : sync()) == 0 || errno == EINVAL || errno == EROFS;
    const int err = errno;
    ::close(dfd);
    errno = err;
    return synced;
}

// Makes renames and removals in `folders` durable. False, with `why` naming the first folder that failed, when
// the system reports that it could not.
bool SyncFolders(const QSet<QString>& folders, QString* why)
{
    bool ok = true;
    for (const QString& folder : folders) {
        if (!SyncFolder(folder, true) && ok) {
            *why = Where(folder, SystemError());
            ok = false;
        }
    }
    return ok;
}

// Syncs `folder` for a journal coming or going (see SyncFolder).
bool SyncJournalFolder(const QString& folder) { return SyncFolder(folder, false); }

// A commit of several files into one folder writes a journal there once every new content is complete on the
// disk, before its first rename, and removes it after its last: whoever next uses the folder finishes the
// renames of a commit that was killed half way, so its files change together. The journal stays locked while
// its commit runs. It is hidden and carries the tool's mark (".varnelconfig-journal-" and six letters or
// digits). Its fields each end with a zero byte: kJournalHeader, then for each target in the commit's order
// "W", the target's name and its temporary file's name, or "R" and the name of a target to remove, then "end".
// Names only: every file a journal names is in its own folder.
constexpr char kJournalMark[] = ".varnelconfig-journal-";
constexpr char kJournalHeader[] = "varnelconfig-journal 1";
constexpr qsizetype kJournalMaxBytes = 64 * 1024;

bool IsJournalName(const QString& candidate) { return IsStemAndRandom(candidate, QString::fromLatin1(kJournalMark)); }

// The name of a file in the journal's own folder: no path, no "." or "..".
bool IsPlainName(const QByteArray& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/');
}

// True when `temp` is the name of a temporary file of a commit to `target`.
bool IsTempNameOf(const QByteArray& temp, const QByteArray& target)
{
    return IsStemAndRandom(temp, '.' + target + kTempMark);
}

struct JournalStep {
    QByteArray target;
    QByteArray temp;  // empty for a removal
};

// The steps of a whole journal of the tool's that names only files of its own folder; false for anything else.
bool ParseJournal(const QByteArray& bytes, QList<JournalStep>* steps)
{
    const QList<QByteArray> fields = bytes.split('\0');
    // A whole journal ends with a zero byte, which leaves an empty last field after "end".
    const qsizetype end = fields.size() - 2;
    if (end < 1 || !fields.last().isEmpty() || fields[end] != "end" || fields.first() != kJournalHeader)
        return false;
    for (qsizetype i = 1; i < end;) {
        if (fields[i] == "R" && i + 1 < end && IsPlainName(fields[i + 1])) {
            steps->append(JournalStep{fields[i + 1], QByteArray()});
            i += 2;
        } else if (fields[i] == "W" && i + 2 < end && IsPlainName(fields[i + 1])
                   && IsTempNameOf(fields[i + 2], fields[i + 1])) {
            steps->append(JournalStep{fields[i + 1], fields[i + 2]});
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

// Writes `bytes` as a new journal in `folder`: complete, flushed, locked, and the folder synced. Returns it, or
// one that is not open with `why` set.
Temporary WriteJournal(const QString& folder, const QByteArray& bytes, QString* why)
{
    Temporary journal = CreateLockedFile(
        QFile::encodeName(folder + QLatin1Char('/')) + kJournalMark + QByteArray(kTempRandom, 'X'), why);
    if (journal.hold < 0)
        return journal;
    bool ok = WriteAll(journal.fd, bytes, why) && Succeeded(::fsync(journal.fd), why);
    const int closed = ::close(journal.fd);
    journal.fd = -1;
    ok = ok && Succeeded(closed, why);
    if (ok && !SyncJournalFolder(folder)) {
        *why = SystemError();
        ok = false;
    }
    if (!ok)
        Release(journal, true);
    return journal;
}

// Finishes the commits into `folder` that were killed during their renames, as their journals say: every
// temporary file a journal names that is still there (and that no running commit holds) is renamed over its
// target, every removal it names is done, what those commits left beside their targets goes, and then the
// journal. A journal that a running commit holds is left alone; one that is not whole, or that names anything
// but the files of its folder and their temporary files, is removed without following it. False when a
// journal could not be carried out and stays, so that the temporary files it names must stay too.
bool FinishKilledCommits(const QString& folder)
{
    const QDir dir(folder);
    const QStringList journals = dir.entryList({QLatin1String(kJournalMark) + QStringLiteral("*")},
                                               QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    bool settled = true;
    for (const QString& name : journals) {
        if (!IsJournalName(name))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = OpenUnheld(path);
        if (fd < 0)
            continue;
        QByteArray bytes(kJournalMaxBytes + 1, '\0');
        qsizetype size = 0;
        bool unread = false;  // a journal that cannot be read stays for another time
        for (ssize_t n = 0; size < bytes.size(); size += n) {
            n = ::read(fd, bytes.data() + size, size_t(bytes.size() - size));
            if (n < 0 && errno == EINTR) {
                n = 0;
            } else if (n <= 0) {
                unread = n < 0;
                break;
            }
        }
        bytes.truncate(size);
        QList<JournalStep> steps;
        bool done = !unread;
        if (done && size <= kJournalMaxBytes && ParseJournal(bytes, &steps)) {
            const QByteArray base = QFile::encodeName(dir.absolutePath()) + '/';
            for (const JournalStep& step : steps) {
                const QByteArray target = base + step.target;
                if (step.temp.isEmpty()) {
                    if (::unlink(target.constData()) != 0 && errno != ENOENT)
                        done = false;
                    continue;
                }
                const QByteArray temp = base + step.temp;
                const int held = OpenUnheld(temp);
                if (held < 0)
                    continue;  // renamed before the commit was killed
                if (::rename(temp.constData(), target.constData()) != 0)
                    done = false;
                ::close(held);
            }
            if (done && SyncJournalFolder(folder)) {
                for (const JournalStep& step : steps)
                    RemoveLeftoverTempFiles(dir.filePath(QFile::decodeName(step.target)));
            } else {
                done = false;
            }
        }
        if (done && ::unlink(path.constData()) == 0)
            SyncJournalFolder(folder);
        else
            settled = false;
        ::close(fd);
    }
    return settled;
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

bool FileBatch::Commit(QString* error, QStringList* changed) const
{
    QList<Temporary> temps;  // one for each write, in order
    QList<Kept> kept(m_entries.size());
    Temporary journal;
    QString journalFolder;
    // Once the journal is gone, a kill leaves what the commit did so far as it is.
    const auto dropJournal = [&] {
        if (journal.hold < 0)
            return;
        Release(journal, true);
        SyncJournalFolder(journalFolder);
    };
    const auto finish = [&](bool ok, const QString& why, const QStringList& left) {
        dropJournal();
        for (Temporary& t : temps)
            Release(t, true);
        for (Kept& k : kept)
            Release(k.copy, true);
        if (error)
            *error = why;
        if (changed)
            *changed = left;
        return ok;
    };

    // Commits into these folders that were killed during their renames are finished first; then what
    // interrupted commits to these files left behind goes, except beside a journal that could not be finished.
    QSet<QString> targetFolders;
    QSet<QString> settled;
    for (const Entry& e : m_entries) {
        const QString folder = QFileInfo(e.path).absolutePath();
        if (!targetFolders.contains(folder)) {
            targetFolders << folder;
            if (FinishKilledCommits(folder))
                settled << folder;
        }
    }
    for (const Entry& e : m_entries) {
        if (settled.contains(QFileInfo(e.path).absolutePath()))
            RemoveLeftoverTempFiles(e.path);
    }

    // Phase 1: every new content complete on the disk under a temporary name, and what every target but the
    // last holds now kept beside it (a failure at the last one leaves nothing to put back).
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        QString why;
        if (i + 1 < m_entries.size() && !Keep(e.path, &kept[i], &why))
            return finish(false, Where(e.path, why), {});
        if (e.remove)
            continue;
        // Keep the permissions of the file being replaced; a new file gets the usual 0644.
        struct stat st;
        const mode_t mode = ::stat(QFile::encodeName(e.path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0644;
        temps << WriteTemporary(e.path, e.bytes, mode, &why);
        if (temps.last().hold < 0)
            return finish(false, Where(e.path, why), {});
        const auto& hook = FaultHook();
        if (hook && !hook(QFile::decodeName(temps.last().name)))
            return finish(false, Where(e.path, QStringLiteral("interrupted")), {});
    }

    // The journal of the renames to come, for a commit of several files into one folder (a commit into several
    // folders goes without one).
    if (m_entries.size() > 1 && targetFolders.size() == 1) {
        const char end = '\0';
        QByteArray bytes = QByteArray(kJournalHeader) + end;
        qsizetype next = 0;
        for (const Entry& e : m_entries) {
            bytes += QByteArray(e.remove ? "R" : "W") + end + QFile::encodeName(QFileInfo(e.path).fileName()) + end;
            if (!e.remove) {
                const QByteArray& temp = temps[next++].name;
                bytes += temp.mid(temp.lastIndexOf('/') + 1) + end;
            }
        }
        bytes += QByteArray("end") + end;
        journalFolder = *targetFolders.cbegin();
        QString why;
        journal = WriteJournal(journalFolder, bytes, &why);
        if (journal.hold < 0)
            return finish(false, Where(journalFolder, why), {});
    }

    // Phase 2: renames and removals, in the order given. When one is refused, those before it are undone.
    QSet<QString> folders;
    QStringList done;  // the targets changed so far
    QList<bool> touched(m_entries.size(), false);
    qsizetype next = 0;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        folders << QFileInfo(e.path).absolutePath();
        const QByteArray target = QFile::encodeName(e.path);
        int refused = 0;  // the error number of a refused step
        if (e.remove) {
            if (::unlink(target.constData()) == 0)
                touched[i] = true;
            else if (errno != ENOENT)
                refused = errno;
        } else {
            Temporary& t = temps[next++];
            if (Checked(CommitCall::Rename, e.path, [&] { return ::rename(t.name.constData(), target.constData()); })
                == 0) {
                Release(t, false);
                touched[i] = true;
            } else {
                refused = errno;
            }
        }
        if (touched[i])
            done << e.path;
        if (refused != 0) {
            errno = refused;
            const QString why = Where(e.path, SystemError());
            dropJournal();
            QStringList left;
            for (qsizetype j = i - 1; j >= 0; --j) {
                if (touched[j] && !PutBack(m_entries[j].path, kept[j]))
                    left.prepend(m_entries[j].path);
            }
            QString ignored;
            SyncFolders(folders, &ignored);
            return finish(false, why, left);
        }
    }
    QString why;
    if (!SyncFolders(folders, &why))
        return finish(false, why, done);
    return finish(true, QString(), {});
}

void FinishInterruptedCommits(const QString& folder) { FinishKilledCommits(QDir(folder).absolutePath()); }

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
