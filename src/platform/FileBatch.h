#pragma once
// Whole files written or removed together, as one step: a save puts the settings file and the small files
// beside it on the disk through one batch, so that a failure leaves the old files in place.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

class FileBatch {
public:
    // `bytes` becomes the whole content of `path` (a later call for the same path replaces an earlier one).
    void Write(const QString& path, const QByteArray& bytes);
    // `path` goes; a file that does not exist is no error.
    void Remove(const QString& path);

    bool IsEmpty() const { return m_entries.isEmpty(); }
    // What the batch does to `path`: true with its new bytes for a write, true with a null array for a
    // removal, false when the batch does not touch it.
    bool Find(const QString& path, QByteArray* bytes) const;

    // Applies the batch in two phases.
    //  1. Every new content goes into a temporary file beside its target, flushed to the disk, and what every
    //     target but the last holds is kept beside it. A failure here removes these files again and leaves
    //     every target as it was; so does a folder or other special file where a kept target should be.
    //  2. The temporary files are renamed over their targets and the removals are done, in the order given.
    //     When one is refused, the targets before it are put back as they were. Then the folders are synced.
    // A replaced file keeps its permissions; a new one gets 0644. On failure `error` says what failed and
    // where, and `changed` lists the targets that stay changed all the same, in the batch's order: those that
    // could not be put back, or, when the folders could not be synced, every target the renames and removals
    // changed.
    // A commit of several files into one folder that is killed during phase 2 is finished by whoever next uses
    // the folder: once phase 1 is done it writes a hidden journal there (".varnelconfig-journal-" and six letters
    // or digits) naming the renames and removals to come, and removes it after the folders are synced. A commit
    // into several folders writes none.
    // Before phase 1, the journals that killed commits left in the targets' folders are carried out (see
    // FinishInterruptedCommits); then temporary files that an interrupted commit left beside a target are
    // removed, unless a journal there could not be carried out; one that a running commit still holds (it stays
    // locked until renamed) is not. They are hidden and carry the tool's mark (".<name>.varnelconfig-" and six
    // letters or digits), so no other file beside a target is touched.
    bool Commit(QString* error = nullptr, QStringList* changed = nullptr) const;

private:
    struct Entry {
        QString path;
        QByteArray bytes;
        bool remove = false;
    };
    QList<Entry> m_entries;
};

// Finishes the commits into `folder` that were killed during their renames, as the journals they left there
// say, so that the files of each change together; a journal a running commit holds is left to it. A journal
// that is not whole, or that names anything but files of its own folder and their temporary files, is
// removed without being followed. Called before files of the folder are read.
void FinishInterruptedCommits(const QString& folder);

// Whole-file writes and removals for files a page keeps beside the settings file. While a FileBatchRedirect
// is alive on the calling thread they join its batch and nothing touches the disk; otherwise they are done
// at once (a write goes through a temporary file and a rename).
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);
bool RemoveWholeFile(const QString& path, QString* error = nullptr);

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
// folder sync); a nonzero result is the error number the call then fails with, without being made (a close
// is made all the same).
enum class CommitCall { Chmod, Close, Rename, SyncFolder };
void SetCommitCallFaultHook(std::function<int(CommitCall call, const QString& target)> hook);

}  // namespace platform
