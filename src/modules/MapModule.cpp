/*
 * Loads the map module through the shared module loader and, when that fails, shows the user why
 * in a warning box.
 */
#include "modules/MapModule.h"

#include "app/UiSeam.h"
#include "app/VarnelApp.h"
#include "modules/ModuleLoader.h"

IMapModule* LoadMapModule(QWidget* parent)
{
    QString error;
    if (auto* map = qobject_cast<IMapModule*>(LoadModule(ModulePath(kMapModuleFile), VARNEL_MAP_MODULE_IID, error)))
        return map;
    QString text = theApp.GetLangText(QStringLiteral("MESSAGE"), QStringLiteral("MAPMODULE"),
                                      QStringLiteral("The map could not be opened (%s)."));
    // Every %s in the translated text receives the loader's error.
    text.replace(QLatin1String("%s"), error);
    ui::ToolMessage(parent, text, ui::MB_OK, ui::MB_ICONWARNING);
    return nullptr;
}
