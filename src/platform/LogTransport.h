#pragma once
// Delivery of diagnostic records to an outside log viewer. The viewer listens on a local stream socket named
// after its window class in the temporary folder; each record goes over a connection of its own as an 8-byte
// header (tag, then byte count, both 32-bit little-endian) followed by the record. Without a listening viewer
// the record is dropped.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace platform {

// The socket a viewer with the window class `viewerClass` listens on.
QString LogViewerSocketPath(const QString& viewerClass);

// Sends one record; false when no viewer listens or it does not take the record within a second.
bool SendToLogViewer(const QString& socketPath, quint32 tag, const QByteArray& record);

}  // namespace platform
