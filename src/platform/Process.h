#pragma once
// Running the system's own tools (mkfs.fat) as argument vectors: no shell ever sees an argument,
// and a tool is only taken from the system's program folders, never from PATH.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// The absolute path of system tool `name` in /usr/sbin, /sbin, /usr/bin or /bin; empty when there is none.
QString FindSystemTool(const QString& name);

// Runs `program` with `arguments`, waits without a time limit and returns its exit code; -1 when it could not
// be started or did not end normally. Its standard output goes to `output`, its standard error to `errors`,
// each when given. It inherits the descriptor `inherit` (when not -1) under the same number, so that it can
// open "/dev/fd/N".
int RunProgram(const QString& program, const QStringList& arguments, QByteArray* output = nullptr,
               QByteArray* errors = nullptr, int inherit = -1);

}  // namespace platform
