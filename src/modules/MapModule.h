#pragma once
// The geofence page's way to the map dialog. The dialog and its browser live in the module varnel_map
// beside the executable, loaded the first time the map opens, so the tool starts without the web engine.
// A program that links the map itself (tests, benches) uses its own copy and loads no module.

#include <QStringList>

class CDlgSetEventGeofencing;
class QWidget;

// Bumped whenever the entry's arguments or the dialog's layout seen by the page change.
constexpr int kMapModuleAbi = 1;
// The module's file name, looked up only in the executable's own folder.
constexpr char kMapModuleFile[] = "libvarnel_map.so";
// The module's entry: runs the map dialog modally over `parent` on the two zone lists, with `*running`
// pointing to the dialog while it runs. Returns 0, or -1 when `abi` is not the module's.
using RunMapDialogFn = int (*)(int abi, QWidget* parent, QStringList* titles, QStringList* points,
                               CDlgSetEventGeofencing** running);
#define VARNEL_MAP_ENTRY "VarnelRunMapDialog"

// Runs the map dialog; when the module cannot be loaded it says so in a message box and returns false.
bool RunMapDialog(QWidget* parent, QStringList* titles, QStringList* points, CDlgSetEventGeofencing** running);
