#pragma once
// A few whole files replaced safely: a save puts the settings file and the small files beside it on the disk
// through one batch, each file replaced on its own so that none is ever partial.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace platform {

// A folder opened once and held: whatever is done through it lands in this folder, whatever its path leads to
// later (a folder moved away, a symbolic link or another card put in its place).
class HeldFolder {
public:
    HeldFolder() = default;
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    // Opens the folder `name` inside the folder `root` (`root` as its path leads, `name` itself never through a
    // symbolic link). 0, or the error number: ELOOP when `name` is a symbolic link, ENOTDIR when it is no folder.
    int Open(const QString& root, const QString& name);
    bool IsOpen() const { return m_fd >= 0; }
    // True when both hold the same folder.
    bool IsSame(const HeldFolder& other) const;
    // True when `name` in it is a folder, a named pipe, a socket or a device: neither a regular file nor a link.
    bool HoldsSpecialFile(const QString& name) const;
    int Descriptor() const { return m_fd; }
    // The path it was opened by, for messages.
    const QString& Path() const { return m_path; }

private:
    int m_fd = -1;
    QString m_path;
};

// Who may read and write a file that a batch writes: those a replaced file allowed (a new file: 0644), or its
// owner alone (0600, whatever the file replaced allowed).
enum class FileAccess { Kept, OwnerOnly };

class FileBatch {
public:
    // `bytes` becomes the whole content of `path` (a later call for the same path replaces an earlier one).
    void Write(const QString& path, const QByteArray& bytes, FileAccess access = FileAccess::Kept);
    // `path` goes; a file that does not exist is no error.
    void Remove(const QString& path);

    // Every target lies in `folder`: the commit finds each by its name there, through the held folder, and never
    // by its path, so that it changes nothing outside that folder.
    void SetFolder(std::shared_ptr<const HeldFolder> folder) { m_folder = std::move(folder); }

    bool IsEmpty() const { return m_entries.isEmpty(); }
    // What the batch does to `path`: true with its new bytes for a write, true with a null array for a
    // removal, false when the batch does not touch it.
    bool Find(const QString& path, QByteArray* bytes) const;

    // Applies the batch, holding an exclusive lock on each target's folder throughout (a second commit into
    // the folder waits for it, for the folder lock wait at most), each folder opened once and every step done
    // through it, in two phases:
    //  1. Every new content goes into a temporary file beside its target and is flushed to the disk. A failure
    //     here removes these files again and leaves every target as it was; so does a folder or another special
    //     file (a named pipe, a socket, a device) at any target, found before anything is written.
    //  2. The temporary files are renamed over their targets and the removals are done, one after the other in
    //     the order given; then the folders are synced. A refused rename or removal stops the commit there.
    // A replaced file keeps its permissions and a new one gets 0644, unless it was written FileAccess::OwnerOnly.
    // A symbolic link at a target is replaced or removed itself, never followed. On failure `error` says what
    // failed, with its full path, and why, and `changed` lists the targets already changed, in the batch's order:
    // those before a refused step, or, when the folders could not be synced, every target the renames and removals
    // changed.
    // A commit killed part way leaves each target whole, the old or the new file; the next commit to a target
    // removes the temporary files that interrupted commits left beside it, except one that a running commit
    // still holds (it stays locked until renamed). They are hidden and carry the tool's mark
    // (".<name>.varnelconfig-" and six letters or digits), so no other file beside a target is touched; only a
    // regular file under such a name is opened, never a pipe or a device.
    // When another program holds a folder's lock (a commit's exclusively, a reader's shared) for longer than the
    // folder lock wait, the commit ends before anything changed, with `folderBusy` set. A lock that fails for
    // another reason than the file system's refusal of locks (an I/O error, say) is no lock: a folder's ends the
    // commit before anything changed, with the reason; a new temporary file's removes that file at once, and the
    // commit goes on with another one (while another holds it or the call was interrupted) or fails with the reason.
    // On a file system that refuses locks (flock fails with ENOLCK, EOPNOTSUPP or ENOSYS: a network share without
    // its lock service, say) a file in the folder stands in for its lock: the commit makes ".varnelconfig-lock"
    // there (only if nothing stands there yet), waits for another's as for a lock, and removes its own at its end.
    // What a commit left there, killed part way, is taken as left over only once it is kLeftoverAgeSeconds old (by
    // the time it was last written): older temporary files go in the sweep and an older lock file is removed, newer
    // ones are left alone, as a save still running may own them (a folder whose lock file a killed commit left is
    // busy until then). A commit there renames nothing once half that age has passed since it took its folders
    // (it fails before its renames, changing nothing), so none that another takes for ended ever changes a file;
    // two copies of the tool saving into one folder there take turns as they do elsewhere.
    bool Commit(QString* error = nullptr, QStringList* changed = nullptr, bool* folderBusy = nullptr) const;

private:
    struct Entry {
        QString path;
        QByteArray bytes;
        bool remove = false;
        FileAccess access = FileAccess::Kept;
    };
    QList<Entry> m_entries;
    std::shared_ptr<const HeldFolder> m_folder;
};

// How long a commit, or a FolderReadLock, waits for the lock of a folder that another program holds, in
// milliseconds; 0 tries once. Settable for tests.
constexpr int kFolderLockWaitMs = 5000;
void SetFolderLockWait(int milliseconds);

// Where the file system refuses locks, how old (in seconds since it was last written) a temporary file or a lock file
// that a commit left must be before another commit takes it as left over by one that ended: ten minutes, far longer
// than any commit takes (none renames anything past half of it) and than the clocks of two computers that share a
// folder differ by.
constexpr qint64 kLeftoverAgeSeconds = 600;

// Reads files of a folder while no commit changes them: holds the folder's lock shared (commits take it
// exclusively), waiting at most the folder lock wait for a commit to end, or not at all. A folder that cannot be
// opened or locked (missing, or on a file system without locks) is read without the lock.
class FolderReadLock {
public:
    enum class Wait { Bounded, None };
    explicit FolderReadLock(const QString& folder, Wait wait = Wait::Bounded);
    ~FolderReadLock();
    FolderReadLock(const FolderReadLock&) = delete;
    FolderReadLock& operator=(const FolderReadLock&) = delete;

    // True when another program kept the folder locked for longer than the wait (with Wait::None: held it): its
    // files are not to be read now.
    bool IsBusy() const { return m_busy; }

private:
    int m_fd = -1;
    bool m_busy = false;
};

// Whole-file writes and removals: the files a page keeps beside the settings file, the card's backups and every
// file copied onto a card. While a FileBatchRedirect is alive on the calling thread they join its batch and nothing
// touches the disk; otherwise they are done at once, as a commit of a batch of one: a write goes through a
// temporary file that is flushed to the disk, renamed over the target, and the folder synced, so that the file is
// on the disk, whole, when the call returns true.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                    FileAccess access = FileAccess::Kept);
bool RemoveWholeFile(const QString& path, QString* error = nullptr);

// Makes the names in the folder `path` durable (the files and folders made, renamed or removed there), as a commit
// does for the folders it writes into. False when the system reports that it could not; a file system that cannot
// sync a folder at all is no failure.
bool SyncFolder(const QString& path);

class FileBatchRedirect {
public:
    explicit FileBatchRedirect(FileBatch* batch);
    ~FileBatchRedirect();
    FileBatchRedirect(const FileBatchRedirect&) = delete;
    FileBatchRedirect& operator=(const FileBatchRedirect&) = delete;

private:
    FileBatch* m_previous;
};

// Test hook: called after each temporary file of a commit is written and before any is renamed; returning
// false makes the commit fail there.
void SetCommitFaultHook(std::function<bool(const QString& tempPath)> hook);

// Test hook: called before these system calls of a commit with the target they serve (the folder for a
// folder sync; for a file sync or the lock of a new temporary file, the target that file is for); a nonzero result
// is the error number the call then fails with, without being made (a close is made all the same).
enum class CommitCall { Chmod, SyncFile, Close, Rename, SyncFolder, Lock };
void SetCommitCallFaultHook(std::function<int(CommitCall call, const QString& target)> hook);

// Test hook: every lock of a folder or a file taken here (by a commit, its sweep or a FolderReadLock) fails with the
// error number `error`, as on a file system that refuses locks (ENOLCK, EOPNOTSUPP, ENOSYS); 0 lets locks work.
void SetLockRefusal(int error);

}  // namespace platform
