#pragma once
// Mounting through the kernel, for machines without the storage service: only a process with the right
// to mount (root) can do it. The mount table read here is always the machine's own (no test provider).

#include <QString>

namespace platform {

// Whether `device` is mounted at `mountPoint` in this process's mount table.
bool IsMountedAt(const QString& device, const QString& mountPoint);

// Unmounts the file system at `mountPoint`.
bool KernelUnmount(const QString& mountPoint, QString* error = nullptr);

// Mounts `device` with file system `fileSystem` at `mountPoint`.
bool KernelMount(const QString& device, const QString& mountPoint, const QString& fileSystem, QString* error = nullptr);

}  // namespace platform
