#include "modules/MapModule.h"

#include "app/UiSeam.h"
#include "app/VarnelApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

// Defined only where the map is linked in (tests, benches); the tool resolves it from the module.
extern "C" int VarnelRunMapDialog(int abi, QWidget* parent, QStringList* titles, QStringList* points,
                                  CDlgSetEventGeofencing** running) __attribute__((weak));

namespace {

// The module's entry, loaded from the executable's folder by its absolute path (never a search path) with
// every symbol bound at once, and never unloaded: the web engine cannot be shut down and started again in
// one process. A failed load is tried again on the next use.
RunMapDialogFn MapEntry(QString& error)
{
    if (VarnelRunMapDialog)
        return VarnelRunMapDialog;
    static RunMapDialogFn entry = nullptr;
    if (!entry) {
        const QString folder = theApp.m_strExeFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                                : theApp.m_strExeFolder;
        QLibrary library(QDir(folder).absoluteFilePath(QString::fromLatin1(kMapModuleFile)));
        library.setLoadHints(QLibrary::PreventUnloadHint | QLibrary::ResolveAllSymbolsHint);
        if (library.load())
            entry = reinterpret_cast<RunMapDialogFn>(library.resolve(VARNEL_MAP_ENTRY));
        if (!entry)
            error = library.errorString();
    }
    return entry;
}

}  // namespace

bool RunMapDialog(QWidget* parent, QStringList* titles, QStringList* points, CDlgSetEventGeofencing** running)
{
    QString error;
    const RunMapDialogFn entry = MapEntry(error);
    if (entry && entry(kMapModuleAbi, parent, titles, points, running) == 0)
        return true;
    if (entry)
        error = QStringLiteral("%1 does not match this program").arg(QString::fromLatin1(kMapModuleFile));
    QString text = theApp.GetLangText(QStringLiteral("MESSAGE"), QStringLiteral("MAPMODULE"),
                                      QStringLiteral("The map could not be opened (%s)."));
    text.replace(QLatin1String("%s"), error);
    ui::ToolMessage(parent, text, ui::MB_OK, ui::MB_ICONWARNING);
    return false;
}
