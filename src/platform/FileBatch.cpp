#include "platform/FileBatch.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

// Writes `bytes` into a new temporary file beside `target` and flushes it to the disk. Returns the temporary
// file's name, or an empty array with `why` set.
QByteArray WriteTemporary(const QString& target, const QByteArray& bytes, QString* why)
{
    const QByteArray name = QFile::encodeName(target);
    QByteArray tmpl = name + ".XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        *why = SystemError();
        return QByteArray();
    }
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
    if (::close(fd) != 0 && why->isEmpty())
        *why = SystemError();
    if (why->isEmpty()) {
        const auto& hook = FaultHook();
        if (hook && !hook(QFile::decodeName(tmpl)))
            *why = QStringLiteral("interrupted");
    }
    if (!why->isEmpty()) {
        ::unlink(tmpl.constData());
        return QByteArray();
    }
    return tmpl;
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

    // Phase 1: every new content complete on the disk under a temporary name.
    QList<QByteArray> temps;
    for (const Entry& e : m_entries) {
        if (e.remove)
            continue;
        QString why;
        const QByteArray temp = WriteTemporary(e.path, e.bytes, &why);
        if (temp.isEmpty()) {
            for (const QByteArray& t : temps)
                ::unlink(t.constData());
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
            done = ::rename(temps[next].constData(), target.constData()) == 0;
            ++next;
        }
        if (!done) {
            const QString why = SystemError();
            for (int i = unused; i < temps.size(); ++i)
                ::unlink(temps[i].constData());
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
