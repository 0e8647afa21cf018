// The entry of the map module (and of programs that link the map in): what the geofence page's
// "Zone Selection" runs.
#include "app/UiSeam.h"
#include "map/DlgSetEventGeofencing.h"
#include "modules/MapModule.h"

extern "C" __attribute__((visibility("default"))) int VarnelRunMapDialog(int abi, QWidget* parent,
                                                                         QStringList* titles, QStringList* points,
                                                                         CDlgSetEventGeofencing** running)
{
    if (abi != kMapModuleAbi)
        return -1;
    CDlgSetEventGeofencing dlg(parent);
    dlg.m_pZoneTitles = titles;
    dlg.m_pZonePoints = points;
    *running = &dlg;
    ui::RunModal(dlg);
    *running = nullptr;
    return 0;
}
