#pragma once
// The geofence page's way to the map dialog. The dialog and its browser live in the map module, a Qt plugin
// beside the executable, loaded the first time the map opens, so the tool starts without the web engine.

#include <QStringList>
#include <QtPlugin>

#include <memory>

class QDialog;
class QWidget;

// The zones the page hands the map dialog, as the recorder stores them: at most kMaxZones, each a title of 1
// to kMaxZoneTitleChars characters and kMinZonePoints to kMaxZonePoints points (map/GeofenceZone.h).
constexpr int kMaxZones = 20;
constexpr int kMinZonePoints = 3;
constexpr int kMaxZonePoints = 20;
constexpr int kMaxZoneTitleChars = 10;

class IMapModule {
public:
    virtual ~IMapModule() = default;
    // A map dialog over `parent` on the page's two zone lists, which it edits in place while it runs: every
    // change stands when it closes.
    virtual std::unique_ptr<QDialog> CreateMapDialog(QWidget* parent, QStringList* titles, QStringList* points) = 0;
};

// The interface's name and version: the version goes up whenever the interface or the zone lists change.
#define VARNEL_MAP_MODULE_IID "varnel.config.MapModule/1"
Q_DECLARE_INTERFACE(IMapModule, VARNEL_MAP_MODULE_IID)

// The module's file in the executable's folder.
inline constexpr char kMapModuleFile[] = "libvarnel_map.so";

// The map module, loaded on first use. When it cannot be loaded a message box over `parent` says why, and the
// result is null.
IMapModule* LoadMapModule(QWidget* parent);
