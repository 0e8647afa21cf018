#pragma once
// A commit that dies half way, as a save does when the tool is killed or the power goes.

#include "platform/FileBatch.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTest>

#include <csignal>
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

// The rows of a column "renames" for a save of three files killed before each of its renames: how many of its
// files it had renamed when it was killed.
inline void AddKilledBeforeRenameRows()
{
    QTest::addColumn<int>("renames");
    QTest::newRow("before the first rename") << 0;
    QTest::newRow("before the second") << 1;
    QTest::newRow("before the last") << 2;
}
