#pragma once
// Finding and running the outside tools that judge a formatted volume (fsck.fat, mdir, mkfs.fat, fatlabel).

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// The path of tool `name` on PATH or in the system's program folders; empty when there is none.
inline QString Tool(const QString& name)
{
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin", "/usr/bin"}) : found;
}

// Runs a program with its arguments (no shell); its exit code, or -1 when it cannot run or takes too long.
inline int Run(const QString& program, const QStringList& args, QString* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(120000))
        return -1;
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
