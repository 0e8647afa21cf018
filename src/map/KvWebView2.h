#pragma once
// The browser that shows the geofence map inside the map dialog: a web view on the tool's own map page,
// with a web profile whose storage lives in the per-user folder (made when the first map dialog opens).
// The host calls the page's functions with script texts; the page's messages come back over a web channel
// and go, checked, to the running map dialog.

#include "map/MapService.h"

#include <QString>
#include <QWidget>

class CDlgSetEventGeofencing;
class QLabel;
class QTimer;
class QWebChannel;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

// `text` as a double-quoted script string literal: backslash, quote, line breaks and every other control
// character escaped, so that no character of `text` can end the string.
QString ScriptString(const QString& text);

// The profile of the map pages, its storage in `<per-user folder>WebView/`; made on first use.
QWebEngineProfile* MapProfile();
// Lets the profile go (no map page may be left); the next MapProfile makes a new one.
void ReleaseMapProfile();

class CKvWebView2 : public QWidget {
    Q_OBJECT
public:
    explicit CKvWebView2(QWidget* parent = nullptr);
    ~CKvWebView2() override;

    // Starts the browser on the map page. Without usable map settings there is no browser: the host shows
    // what is missing instead, and no page call runs. Returns 0.
    int OnCreate(const MapServiceSettings& settings);
    // Reads the map page from the tool's resources into m_strPage.
    bool LoadMapPage();
    // Runs the page's initialize with the map script's address and the edition's start centre.
    void InitializeMap();
    void OnNavigationCompleted(bool ok);
    // Checks a message of the page and hands it to the running map dialog.
    void OnWebMessageReceived(const QString& message);

    // Runs `script` in the page; skipped while there is no browser.
    void ExecuteScript(const QString& script);
    // Calls page function `function` with one text argument.
    void CallPage(const char* function, const QString& argument);
    // Calls page function `function` without argument.
    void CallPage(const char* function);

    bool HasBrowser() const { return m_view != nullptr; }
    // Why no map is shown (the note in the map's place, or that the map is still loading); a null text once
    // the map has started.
    QString NoMapReason() const;
    // The time the map script has, from the page's initialize, to start the map before the map's place
    // says that the map service could not be reached.
    int m_nStartTimeoutMs = 15000;
    // Set by the map dialog's Add: the next "geofence" message is awaited; any other is ignored.
    bool m_bAwaitingZone = false;

    QString m_strPage;
    MapServiceSettings m_settings;
    QWebEngineView* m_view = nullptr;
    QWebEnginePage* m_page = nullptr;
    QWebChannel* m_channel = nullptr;
    QTimer* m_startTimer = nullptr;
    QLabel* m_problem = nullptr;  // in the map's place when the map settings are missing
    QLabel* m_unreachable = nullptr;
    bool m_bMapStarted = false;

signals:
    // Every message of the page as it arrives, before it is checked.
    void webMessage(const QString& message);

private:
    CDlgSetEventGeofencing* MapDialog() const;
    // The map script could not be loaded, or has not started the map in time: a note naming the server takes
    // the map's place.
    void OnMapNotStarted();
    // A centred note in the map's place, its text selectable.
    QLabel* AddNote(const QString& name, const QString& text);
    void OnZoneMessage(const QStringList& items, CDlgSetEventGeofencing* dlg);
};

// The host of the running map dialog, else null.
extern CKvWebView2* MapHostWindow;
