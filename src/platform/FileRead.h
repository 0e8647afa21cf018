#pragma once
// Reading small whole files (settings, user and configuration files) without ever waiting: only a regular
// file is read. A folder, a named pipe, a socket or a device under a file's name is not opened for reading,
// so a pipe with no writer cannot block the tool.

#include <QByteArray>
#include <QString>

namespace platform {

enum class ReadStatus {
    Read,        // the bytes were read
    Missing,     // no such file (or a folder on its way is missing)
    NotRegular,  // a folder, a pipe, a socket or a device: not read
    Failed,      // opening or reading failed; the error number says why
};

// Reads at most `maxBytes` bytes of the regular file at `path` (symbolic links followed) into `bytes`, which is
// empty unless the status is Read. `error` gets the error number of a Missing or Failed read.
ReadStatus ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes, int* error = nullptr);

// The system's text for an error number.
QString SystemErrorText(int error);

}  // namespace platform
