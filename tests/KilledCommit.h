#pragma once
// A commit that dies half way, as a save does when the tool is killed or the power goes, and one that another copy
// of the tool is still making.

#include "ChildPipe.h"
#include "platform/FileBatch.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

// Runs `commit` in a child process; true when the child was killed (SIGKILL) there.
template <typename Commit> bool CommitKilledInChild(Commit commit)
{
    const pid_t child = ::fork();
    if (child == 0) {
        commit();
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Runs a commit of `bytes` to `target` in a child process that is killed (SIGKILL) once the new content is
// complete beside the target, before anything is renamed: what it leaves is what such a save leaves. True
// when the child died that way.
inline bool KillCommitBeforeRename(const QString& target, const QByteArray& bytes)
{
    return CommitKilledInChild([&] {
        platform::SetCommitFaultHook([](const QString&) {
            ::raise(SIGKILL);
            return true;
        });
        platform::FileBatch batch;
        batch.Write(target, bytes);
        batch.Commit();
    });
}

// Runs a commit of `files` (each a target and its new bytes, in the batch's order) in a child process that is
// killed (SIGKILL) once `renames` of its new files have replaced their targets, before the next one does. True
// when the child died that way.
inline bool KillCommitAfterRenames(const QList<std::pair<QString, QByteArray>>& files, int renames)
{
    return CommitKilledInChild([&] {
        platform::SetCommitCallFaultHook([renames, seen = 0](platform::CommitCall call, const QString&) mutable {
            if (call == platform::CommitCall::Rename && seen++ == renames)
                ::raise(SIGKILL);
            return 0;
        });
        platform::FileBatch batch;
        for (const auto& [target, bytes] : files)
            batch.Write(target, bytes);
        batch.Commit();
    });
}

// A commit of `files` (each a target and its new bytes, in the batch's order) in another process, another copy of
// the tool saving, that stops once `renames` of its new files have replaced their targets, until Finish() lets it
// go on (or this ends). Each side waits for the other at most kChildWaitMs: a commit that does not get that far in
// time is killed and is not paused, and one that is not let go in time fails.
class PausedCommit {
public:
    PausedCommit(const QList<std::pair<QString, QByteArray>>& files, int renames)
    {
        int paused[2], go[2];
        if (::pipe2(paused, O_CLOEXEC) != 0)
            return;
        if (::pipe2(go, O_CLOEXEC) != 0) {
            ::close(paused[0]);
            ::close(paused[1]);
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(paused[0]);
            ::close(go[1]);
            const int tell = paused[1], wait = go[0];
            platform::SetCommitCallFaultHook(
                [tell, wait, renames, seen = 0](platform::CommitCall call, const QString&) mutable {
                    char c = 1;
                    if (call == platform::CommitCall::Rename && seen++ == renames && ::write(tell, &c, 1) == 1
                        && !ReadableWithin(wait))
                        return ETIMEDOUT;
                    return 0;
                });
            platform::FileBatch batch;
            for (const auto& [target, bytes] : files)
                batch.Write(target, bytes);
            ::_exit(batch.Commit() ? 0 : 1);
        }
        ::close(paused[1]);
        ::close(go[0]);
        m_go = go[1];
        char c = 0;
        m_paused = m_pid > 0 && ReadableWithin(paused[0]) && ::read(paused[0], &c, 1) == 1;
        ::close(paused[0]);
        if (m_pid > 0 && !m_paused)
            ::kill(m_pid, SIGKILL);
    }
    ~PausedCommit() { Finish(); }
    PausedCommit(const PausedCommit&) = delete;
    PausedCommit& operator=(const PausedCommit&) = delete;

    bool IsPaused() const { return m_paused; }
    // Lets the commit go on and waits for its end; true when it succeeded.
    bool Finish()
    {
        if (m_go >= 0)
            ::close(m_go);
        m_go = -1;
        int status = 0;
        const bool ended = m_pid > 0 && ::waitpid(m_pid, &status, 0) == m_pid;
        m_pid = -1;
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t m_pid = -1;
    int m_go = -1;
    bool m_paused = false;
};

// The rows of a column "renames" for a save of three files killed before each of its renames: how many of its
// files it had renamed when it was killed.
inline void AddKilledBeforeRenameRows()
{
    QTest::addColumn<int>("renames");
    QTest::newRow("before the first rename") << 0;
    QTest::newRow("before the second") << 1;
    QTest::newRow("before the last") << 2;
}
