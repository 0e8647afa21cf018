#pragma once
// Another program holding a folder's lock, as `flock FOLDER sleep 600` does while a user forgets it.

#include "ChildPipe.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

class FolderLockHolder {
public:
    // Starts a process that locks `folder`, exclusively or shared, and holds the lock until this ends.
    FolderLockHolder(const QString& folder, bool exclusive)
    {
        const QByteArray path = QFile::encodeName(folder);
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY);
            const char locked = fd >= 0 && ::flock(fd, exclusive ? LOCK_EX : LOCK_SH) == 0 ? 1 : 0;
            if (::write(ready[1], &locked, 1) == 1)
                ::pause();  // until it is killed
            ::_exit(0);
        }
        ::close(ready[1]);
        char locked = 0;
        // A lock that someone else holds and never lets go fails the test rather than hanging it.
        m_held = m_pid > 0 && ReadableWithin(ready[0]) && ::read(ready[0], &locked, 1) == 1 && locked == 1;
        ::close(ready[0]);
    }
    ~FolderLockHolder() { Release(); }
    FolderLockHolder(const FolderLockHolder&) = delete;
    FolderLockHolder& operator=(const FolderLockHolder&) = delete;

    bool IsHeld() const { return m_held; }
    // Ends the process, and so its lock.
    void Release()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    bool m_held = false;
};
