#pragma once
// How the tool loads its run-time modules: Qt plugins in the executable's own folder, each loaded by its full
// path (never from a search path) and only when it declares the interface, in the version, the tool was built
// with. A loaded module stays loaded until the process ends.

#include <QString>

class QObject;

// The full path of the module `fileName`: in the executable's folder (CVarnelApp::m_strExeFolder).
QString ModulePath(const char* fileName);

// Whether the module at `path` is there and declares interface `iid`, read from the file before any of its code
// runs; `error` says why not.
bool CheckModule(const QString& path, const char* iid, QString& error);

// The root object of the module at `path`; null when CheckModule fails or the module cannot be loaded, with
// `error` saying why (a failed load is tried again on the next call). Safe from any thread; the root object
// lives on the application's thread.
QObject* LoadModule(const QString& path, const char* iid, QString& error);
