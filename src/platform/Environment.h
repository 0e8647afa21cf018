#pragma once
// Where the tool finds its folders and its clock. Each can be overridden, so tests never touch the real
// home folder and see a fixed time.

#include <QDateTime>
#include <QString>
#include <functional>

namespace platform {

// Folder of the running executable, without a trailing separator. Works before the Qt application exists
// (it reads /proc/self/exe).
QString ExecutableFolder();
void SetExecutableFolderOverride(const QString& folder);  // empty string: back to the real one

// The user's data location (the base of the per-user folder); empty when there is none.
QString AppDataFolder();
void SetAppDataFolderOverride(const QString& folder, bool active = true);

// The user's documents folder; empty when there is none.
QString DocumentsFolder();
void SetDocumentsFolderOverride(const QString& folder, bool active = true);

// Local wall-clock time.
QDateTime Now();
void SetClock(std::function<QDateTime()> clock);  // nullptr: back to the system clock

}  // namespace platform
