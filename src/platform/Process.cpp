/*
 * Finds tools in a fixed list of system folders and runs them through QProcess with standard input
 * from the null device. RunProgram gathers output and error streams while polling for the end, and
 * can pass one descriptor on to the child.
 */
#include "platform/Process.h"

#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>

namespace platform {

QString FindSystemTool(const QString& name)
{
    // A name with a slash is refused, so only a bare name is looked up, in the folders in this
    // order.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return QString();
    for (const char* folder : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
        const QFileInfo info(QLatin1String(folder) + QLatin1Char('/') + name);
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return QString();
}

int RunProgram(const QString& program, const QStringList& arguments, QByteArray* output, QByteArray* errors,
               int inherit)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    // The tool opens its descriptors close-on-exec; the one to hand on stays open in the child alone.
    if (inherit >= 0)
        process.setChildProcessModifier([inherit] { ::fcntl(inherit, F_SETFD, 0); });
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        return -1;
    QByteArray out, err;
    // Reading every 200 ms keeps the pipes drained, so a child writing much output is not stalled
    // on a full pipe.
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(200)) {
        out += process.readAllStandardOutput();
        err += process.readAllStandardError();
    }
    out += process.readAllStandardOutput();
    err += process.readAllStandardError();
    if (output)
        *output = out;
    if (errors)
        *errors = err;
    // A crashed child gives -1 rather than an exit code.
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

}  // namespace platform
