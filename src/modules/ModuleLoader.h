#pragma once
// How the tool loads its run-time modules: Qt plugins in the executable's own folder, each loaded by its full
// path (never from a search path) and only when it declares the interface, in the version, the tool was built
// with. A loaded module stays loaded until the process ends.

#include <QString>

class QObject;

// The folder the modules are loaded from: the executable's (CVarnelApp::m_strExeFolder).
QString ModuleFolder();

// The root object of the module `fileName` in ModuleFolder(); null when the file is missing, does not declare
// interface `iid` or cannot be loaded, with `error` saying why (a failed load is tried again on the next call).
// Safe from any thread; the root object lives on the application's thread.
QObject* LoadModule(const QString& fileName, const char* iid, QString& error);
