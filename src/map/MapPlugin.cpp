// The map module's root object: what the geofence page's "Zone Selection" gets from the module.
#include "map/DlgSetEventGeofencing.h"
#include "modules/MapModule.h"

#include <QObject>

class CMapModule : public QObject, public IMapModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VARNEL_MAP_MODULE_IID)
    Q_INTERFACES(IMapModule)
public:
    std::unique_ptr<QDialog> CreateMapDialog(QWidget* parent, QStringList* titles, QStringList* points) override
    {
        auto dlg = std::make_unique<CDlgSetEventGeofencing>(parent);
        dlg->m_pZoneTitles = titles;
        dlg->m_pZonePoints = points;
        return dlg;
    }
};

#include "MapPlugin.moc"
