/*
 * Hosts the map page in a web engine view and connects it both ways. Calls go from C++ to the page
 * as script calls whose one argument is a quoted string; messages come back over a web channel
 * object named "mapHost" to OnWebMessageReceived. A start timer and two notes tell the user when
 * the map cannot run or cannot be reached. Zone answers become zones of the enclosing dialog, but
 * only in the browser that MapHostWindow names, which is the one constructed last.
 */
#include "map/KvWebView2.h"

#include "app/TextSplit.h"
#include "app/VarnelApp.h"
#include "map/DlgSetEventGeofencing.h"
#include "map/GeofenceZone.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <cmath>

CKvWebView2* MapHostWindow = nullptr;

namespace {

Q_LOGGING_CATEGORY(lcMap, "varnel.map", QtWarningMsg)

const char kPageResource[] = ":/map/map.html";
const char kPageUrl[] = "qrc:/map/map.html";

// A zone's message: "geofence" and ",lat,lng" for each point, a point's text at most 128 characters (far
// more than the script's longest number forms need).
constexpr qsizetype kMaxPointChars = 128;
// The 8 is the length of "geofence"; a longer message is dropped before it is split.
constexpr qsizetype kMaxZoneMessageChars = 8 + kMaxZonePoints * kMaxPointChars;

// The page's side of the web channel: its postMessage lands here.
class MapBridge : public QObject {
    Q_OBJECT
public:
    explicit MapBridge(CKvWebView2* host) : QObject(host), m_host(host) {}
    // The page's script calls this over the channel, and the text is passed on to the host
    // unchanged.
    Q_INVOKABLE void postMessage(const QString& message) { m_host->OnWebMessageReceived(message); }

private:
    CKvWebView2* m_host;
};

// The map page may neither leave itself nor open windows; its console lines never show the API key.
class MapPage : public QWebEnginePage {
public:
    MapPage(QWebEngineProfile* profile, const MapServiceSettings* settings, QObject* parent)
        : QWebEnginePage(profile, parent), m_settings(settings)
    {
    }

protected:
    // The host's load of the page text is the one navigation of the main frame.
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        Q_UNUSED(url);
        Q_UNUSED(type);
        // Frames inside the page may navigate; only the main frame is limited.
        if (!isMainFrame)
            return true;
        if (m_bLoaded)
            return false;
        m_bLoaded = true;
        return true;
    }
    // Returning null means no new window is opened.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int line,
                                  const QString& source) override
    {
        // Logged at debug level under a category whose default threshold is warnings, so these
        // lines stay hidden unless the category is enabled.
        qCDebug(lcMap, "%s:%d %s", qPrintable(m_settings->Scrub(source)), line, qPrintable(m_settings->Scrub(message)));
    }

private:
    const MapServiceSettings* m_settings;
    bool m_bLoaded = false;
};

}  // namespace

QString ScriptString(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x2028 || c.unicode() == 0x2029 || c.unicode() == 0x7F)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

namespace {
QPointer<QWebEngineProfile> g_profile;
}  // namespace

// Deleting through the QPointer also resets it to null, so a later MapProfile builds a new
// profile.
void ReleaseMapProfile() { delete g_profile; }

QWebEngineProfile* MapProfile()
{
    QPointer<QWebEngineProfile>& profile = g_profile;
    // Remembers which user folder the current profile was built for; a change of folder replaces
    // the profile.
    static QString folder;
    const QString wanted = theApp.m_strUserFolder.isEmpty() ? QString() : theApp.m_strUserFolder + "WebView/";
    if (profile && folder == wanted)
        return profile;
    delete profile;
    folder = wanted;
    if (wanted.isEmpty()) {
        // A profile built without a name is off the record, so nothing is written to disk.
        profile = new QWebEngineProfile(qApp);  // no per-user folder: nothing is kept
    } else {
        profile = new QWebEngineProfile(QStringLiteral("Map"), qApp);
        profile->setPersistentStoragePath(wanted + "Storage");
        profile->setCachePath(wanted + "Cache");
    }
    return profile;
}

CKvWebView2::CKvWebView2(QWidget* parent) : QWidget(parent)
{
    // Registers the compiled-in resource so that ":/map/map.html" can be opened.
    Q_INIT_RESOURCE(map);
    m_strPage.clear();
    // The latest browser becomes the one whose messages can add zones.
    MapHostWindow = this;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

CKvWebView2::~CKvWebView2()
{
    if (m_view) {
        // Disconnecting first keeps loadFinished from calling back into a browser being destroyed.
        m_page->disconnect(this);
        delete m_view;  // the page with it, before the channel
        m_view = nullptr;
        m_page = nullptr;
    }
    m_strPage.clear();
    // Cleared only if still this browser, so a newer browser's claim stays in place.
    if (MapHostWindow == this)
        MapHostWindow = nullptr;
}

int CKvWebView2::OnCreate(const MapServiceSettings& settings)
{
    m_settings = settings;
    const QString problem = settings.Problem();
    // With unusable settings no view is built: m_page stays null, so every script call does
    // nothing and NoMapReason reports the note.
    if (!problem.isEmpty()) {
        m_problem = AddNote(QStringLiteral("mapProblem"), problem);
        return 0;
    }

    m_view = new QWebEngineView(this);
    m_page = new MapPage(MapProfile(), &m_settings, m_view);
    QWebEngineSettings* web = m_page->settings();
    web->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    web->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    m_view->setPage(m_page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    layout()->addWidget(m_view);

    m_channel = new QWebChannel(this);
    m_channel->registerObject(QStringLiteral("mapHost"), new MapBridge(this));
    m_page->setWebChannel(m_channel);
    connect(m_page, &QWebEnginePage::loadFinished, this, &CKvWebView2::OnNavigationCompleted);
    LoadMapPage();
    // The qrc base URL gives the page text its origin and lets relative references resolve inside
    // the resource.
    m_page->setHtml(m_strPage, QUrl(QString::fromLatin1(kPageUrl)));
    return 0;
}

QLabel* CKvWebView2::AddNote(const QString& name, const QString& text)
{
    auto* note = new QLabel(text, this);
    note->setObjectName(name);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout()->addWidget(note);
    return note;
}

bool CKvWebView2::LoadMapPage()
{
    QFile file(QString::fromLatin1(kPageResource));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_strPage = QString::fromUtf8(file.readAll());
    return true;
}

void CKvWebView2::OnNavigationCompleted(bool ok)
{
    Q_UNUSED(ok);  // without the page the script call goes nowhere, like every other
    InitializeMap();
}

void CKvWebView2::InitializeMap()
{
    const QString url = QString::fromLatin1(m_settings.ScriptUrl().toEncoded());
    // The page's initialize gets one string: the script URL, then a start latitude and longitude.
    const char* centre = theApp.IsEdition(11, 25) ? "%s , 41.57811, -87.62980" : "%s , 36.108259 , 127.77707";
    CallPage("initialize", CVarnelApp::FormatString(centre, url));
    // The timer is created once, so a reload does not restart it; if "Initialized" has not arrived
    // by m_nStartTimeoutMs, OnMapNotStarted runs.
    if (m_page && !m_bMapStarted && !m_startTimer) {
        m_startTimer = new QTimer(this);
        m_startTimer->setSingleShot(true);
        connect(m_startTimer, &QTimer::timeout, this, &CKvWebView2::OnMapNotStarted);
        m_startTimer->start(m_nStartTimeoutMs);
    }
}

void CKvWebView2::OnMapNotStarted()
{
    if (m_bMapStarted || !m_view)
        return;
    if (m_startTimer)
        m_startTimer->stop();
    // The note is created once and reused; the server URL in it is scrubbed.
    if (!m_unreachable) {
        QString text = theApp.GetLangText(QStringLiteral("MESSAGE"), QStringLiteral("MAPUNREACHABLE"),
                                          QStringLiteral("The map service %s could not be reached."));
        text.replace(QLatin1String("%s"), QString::fromLatin1(m_settings.ServerUrl().toEncoded()));
        m_unreachable = AddNote(QStringLiteral("mapUnreachable"), m_settings.Scrub(text));
    }
    m_view->hide();
    m_unreachable->show();
}

QString CKvWebView2::NoMapReason() const
{
    if (m_bMapStarted)
        return QString();
    if (m_problem)
        return m_problem->text();
    // isVisibleTo asks about this browser rather than the screen, so it answers correctly before
    // the dialog is shown.
    if (m_unreachable && m_unreachable->isVisibleTo(this))
        return m_unreachable->text();
    return theApp.GetLangText(QStringLiteral("MESSAGE"), QStringLiteral("MAPLOADING"),
                              QStringLiteral("The map is still loading."));
}

void CKvWebView2::ExecuteScript(const QString& script)
{
    if (m_page)
        m_page->runJavaScript(script);
}

void CKvWebView2::CallPage(const char* function, const QString& argument)
{
    // For example, CallPage("gotoAddress", "1.00000,2.00000") runs gotoAddress ( "1.00000,2.00000"
    // ).
    ExecuteScript(CVarnelApp::FormatString("%s ( %s )", function, ScriptString(argument)));
}

void CKvWebView2::CallPage(const char* function) { ExecuteScript(CVarnelApp::FormatString("%s ()", function)); }

CDlgSetEventGeofencing* CKvWebView2::MapDialog() const
{
    // The map dialog that holds this browser.
    for (QObject* o = parent(); o; o = o->parent())
        if (auto* dlg = qobject_cast<CDlgSetEventGeofencing*>(o))
            return dlg;
    return nullptr;
}

void CKvWebView2::OnWebMessageReceived(const QString& message)
{
    // Every message is re-emitted first, before any filtering below.
    emit webMessage(message);
    if (message == QLatin1String("LoadFailed")) {
        OnMapNotStarted();
        return;
    }
    if (message == QLatin1String("Initialized") && !m_bMapStarted) {
        // The map started, late or not: it takes its place back.
        m_bMapStarted = true;
        if (m_startTimer)
            m_startTimer->stop();
        if (m_unreachable) {
            m_unreachable->hide();
            m_view->show();
        }
    }
    // Everything below needs an enclosing dialog and this browser being MapHostWindow; the start
    // handling above runs regardless.
    CDlgSetEventGeofencing* dlg = MapDialog();
    if (message.isEmpty() || !dlg || MapHostWindow != this)
        return;
    if (message == QLatin1String("Initialized")) {
        dlg->DrawAllZones();
        return;
    }
    // Only the answer to an Add is read, and only in the size a zone's points can have; anything else is
    // dropped before it is split.
    if (!m_bAwaitingZone || !(message.startsWith(QLatin1String("geofence,")) || message == QLatin1String("geofence")))
        return;
    // The wait ends with the first zone answer, even one dropped as too long or invalid, so one
    // Add takes at most one answer.
    m_bAwaitingZone = false;
    if (message.size() > kMaxZoneMessageChars)
        return;
    QStringList items;
    SplitCommaList(message, items);
    OnZoneMessage(items, dlg);
}

void CKvWebView2::OnZoneMessage(const QStringList& items, CDlgSetEventGeofencing* dlg)
{
    // "geofence" and 3 to 20 points as decimal degrees, every one a finite number in range.
    const qsizetype values = items.size() - 1;
    // For example, "geofence" plus 6 numbers gives 6 values, which is 3 points; an odd count is
    // refused.
    if (values % 2 != 0 || values / 2 < kMinZonePoints || values / 2 > kMaxZonePoints)
        return;
    if (dlg->ZoneCount() >= kMaxZones)
        return;
    QString zone;
    for (qsizetype k = 0; k < values / 2; ++k) {
        bool latOk = false;
        bool lngOk = false;
        const double lat = items[2 * k + 1].toDouble(&latOk);
        const double lng = items[2 * k + 2].toDouble(&lngOk);
        // One bad point drops the whole zone.
        if (!latOk || !lngOk || !std::isfinite(lat) || !std::isfinite(lng) || std::fabs(lat) > 90.0
            || std::fabs(lng) > 180.0)
            return;
        // Each point is stored in ddmm form with a trailing comma, which AddZone removes from the
        // end.
        zone += CVarnelApp::FormatString("%.5f,%.5f,", DegreesToDdmm(lat), DegreesToDdmm(lng));
    }
    // The order matters: AddZone reads the title edit, RefreshZoneList then resets it to
    // "Geofence", and DrawNewZone numbers the zone by the new count.
    dlg->AddZone(zone);
    dlg->RefreshZoneList();
    dlg->DrawNewZone(zone);
}

#include "KvWebView2.moc"
