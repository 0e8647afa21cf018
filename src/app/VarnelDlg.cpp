/*
 * Builds the tool's main dialog: a fixed-size window with a tab widget above a row of command
 * buttons. The button texts set here are replaced by language texts in OnInitDialog, which must
 * run after construction. OnInitDialog tries to load the optional password-filter library, then
 * shows the welcome splash and moves it through steps 0 to 8 while each page initialises and
 * becomes a tab, and finally loads the default settings file. Settings are loaded into all six
 * pages through TopLevelPages, but only the two pages in SavePages write them.
 */
#include "app/VarnelDlg.h"

#include "app/VarnelApp.h"
#include "platform/Environment.h"
#include "platform/TextCodePage.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLibrary>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

QString ToolVersion()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(VARNEL_VERSION_MAJOR)
        .arg(VARNEL_VERSION_MINOR)
        .arg(VARNEL_VERSION_PATCH)
        .arg(VARNEL_VERSION_TWEAK);
}

// The splash, the buttons, the tab widget and the library object are all created with this dialog
// as Qt parent, so Qt deletes them with it.
CVarnelDlg::CVarnelDlg(QWidget* parent) : QDialog(parent), m_dlgWelcome(this)
{
    // A fixed-size window with a minimise box and no help button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);

    m_tab = new QTabWidget(this);
    m_tab->setUsesScrollButtons(false);
    // The tab area never shrinks below 724x490. Because of SetFixedSize below, the window takes
    // its size from the layout and the user cannot resize it.
    m_tab->setMinimumSize(724, 490);

    m_btnAbout = new QPushButton(QStringLiteral("About"), this);
    m_btnSetting = new QPushButton(QStringLiteral("Setting"), this);
    m_btnInitSdCard = new QPushButton(QStringLiteral("Init SD Card"), this);
    m_btnClose = new QPushButton(this);
    m_btnOpen = new QPushButton(QStringLiteral("Open"), this);
    m_btnSave = new QPushButton(QStringLiteral("Save"), this);
    m_btnEjectSdCard = new QPushButton(QStringLiteral("Eject SD Card"), this);
    // As the default button, Save is triggered by Enter anywhere in the dialog.
    m_btnSave->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnAbout);
    buttons->addWidget(m_btnSetting);
    buttons->addWidget(m_btnInitSdCard);
    // The stretch pushes About, Setting and Init SD Card to the left and the other four buttons to
    // the right.
    buttons->addStretch(1);
    buttons->addWidget(m_btnClose);
    buttons->addWidget(m_btnOpen);
    buttons->addWidget(m_btnSave);
    buttons->addWidget(m_btnEjectSdCard);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_tab, 1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_btnOpen, &QPushButton::clicked, this, &CVarnelDlg::OnBnClickedOpen);
    connect(m_btnSave, &QPushButton::clicked, this, &CVarnelDlg::OnBnClickedSave);
    connect(m_btnAbout, &QPushButton::clicked, this, &CVarnelDlg::OnBnClickedAbout);
    connect(m_btnSetting, &QPushButton::clicked, this, &CVarnelDlg::OnBnClickedSetting);
    connect(m_btnInitSdCard, &QPushButton::clicked, this, &CVarnelDlg::OnBnClickedInitSdCard);
    connect(m_btnEjectSdCard, &QPushButton::clicked, this, &CVarnelDlg::OnBnClickedEjectSdCard);
    // Close ends the dialog through reject, the same way the window's close box does.
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

CVarnelDlg::~CVarnelDlg() = default;

void CVarnelDlg::LoadPasswordFilter()
{
    // Only the copy beside the executable, by its absolute path: never a library found on a search path.
    const QString path = theApp.m_strExeFolder + QStringLiteral("/PwnedPasswordsDLL-API.so");
    // The library object is parented to the dialog, so a loaded library stays loaded as long as
    // the dialog exists.
    auto* lib = new QLibrary(path, this);
    // With an empty executable folder the path becomes the bare file name at the filesystem root,
    // so no load is attempted in that case.
    if (!theApp.m_strExeFolder.isEmpty() && lib->load()) {
        m_hPasswordFilterLib = lib;
    } else {
        delete lib;
        m_hPasswordFilterLib = nullptr;
        // Any failure turns the filter off. m_bPasswordFilter starts at 1, and this is the only
        // place that sets it to 0.
        m_bPasswordFilter = 0;
    }
}

void CVarnelDlg::OnInitDialog()
{
    LoadPasswordFilter();
    m_strVersion = ToolVersion();

    m_dlgWelcome.m_pane.m_strVersion = m_strVersion;
    // primaryScreen can be null; the splash then keeps its default position. Otherwise the
    // splash's centre is moved onto the centre of the available screen area.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_dlgWelcome.move(screen->availableGeometry().center() - m_dlgWelcome.rect().center());
    m_dlgWelcome.show();
    // The splash shows step 0 before any work, steps 1 to 6 while the pages initialise, 7 before
    // the settings load and 8 just before it hides.
    m_dlgWelcome.SetStep(0);

    // Vendor values 11 and 25 get fixed titles; any other value gets the language text, with
    // "Configuration Tool" as the fallback.
    if (theApp.m_nVender == 11)
        setWindowTitle(QStringLiteral("Orlo Ludo Config Tool"));
    else if (theApp.m_nVender == 25)
        setWindowTitle(QStringLiteral("Orlo Config Tool"));
    else
        setWindowTitle(theApp.GetLangText(QStringLiteral("ETC"), QStringLiteral("TXCONFIG"),
                                          QStringLiteral("Configuration Tool")));
    m_btnOpen->setText(theApp.GetLangText("ETC", "OPEN", "Oepn"));
    m_btnSave->setText(theApp.GetLangText("ETC", "SAVE", "Save"));
    m_btnClose->setText(theApp.GetLangText("ETC", "CLOSE", "Close"));
    m_btnClose->hide();
    m_btnEjectSdCard->setText(theApp.GetLangText("ETC", "EJECTSDCARD", "Eject SD Card"));
    m_btnAbout->setText(theApp.GetLangText("ETC", "ABOUT", "About"));
    m_btnSetting->setText(theApp.GetLangText("ETC", "SETTINGS", "Settings"));
    m_btnInitSdCard->setText(theApp.GetLangText("FORMAT", "INITSDCARD", "Initialize SD Card"));

    struct Tab {
        const char* section;
        const char* key;
        const char* text;
        CKvPage* page;
    };
    const Tab tabs[] = {
        {"DEVICE", "DEVICETAB", "Device", &m_pageDevice},     {"RECORD", "RECORDTAB", "Record", &m_pageRecord},
        {"EVENT", "EVENTTAB", "Event", &m_pageEvent},         {"SYSTEM", "SYSTEMTAB", "System", &m_pageSystem},
        {"NETWORK", "NETWORKTAB", "Network", &m_pageNetwork}, {"VXL5", "VXL5TAB", "VXL5", &m_pageVXL5},
    };
    // Each step is set before its page's OnInitDialog, so the splash shows step N while page N is
    // working. The six entries therefore give steps 1 to 6, in the same order as TopLevelPages.
    int step = 1;
    for (const Tab& t : tabs) {
        m_dlgWelcome.SetStep(step++);
        t.page->OnInitDialog();
        m_tab->addTab(t.page, theApp.GetLangText(t.section, t.key, t.text));
    }
    m_tab->setCurrentIndex(0);

    m_dlgWelcome.SetStep(7);
    // An empty path selects the default settings file.
    LoadSettingsFile(QString());
    m_dlgWelcome.SetStep(8);
    m_dlgWelcome.hide();
}

QList<CKvPage*> CVarnelDlg::TopLevelPages()
{
    return {&m_pageDevice, &m_pageRecord, &m_pageEvent, &m_pageSystem, &m_pageNetwork, &m_pageVXL5};
}

QList<CKvPage*> CVarnelDlg::SavePages()
{
    return {&m_pageDevice, &m_pageRecord};
}

platform::ProfileDocument CVarnelDlg::BuildSettingsDocument(const QString& path)
{
    const QDateTime now = platform::Now();
    const QDate d = now.date();
    const QTime t = now.time();
    const QString header = CVarnelApp::FormatString(";Configuration Tool %04d/%02d/%02d %02d:%02d:%02d", d.year(),
                                                    d.month(), d.day(), t.hour(), t.minute(), t.second());
    platform::ProfileDocument doc;
    // The header goes into the document first: the local 8-bit text followed by CR LF.
    doc.SetBytes(platform::ToLocal8(header) + "\r\n");
    // The redirect is declared before the loop so that it covers every SaveSettings call for
    // `path`, sending the writes into `doc` rather than to disk.
    platform::ProfileRedirect redirect(path, &doc);
    for (CKvPage* page : SavePages())
        page->SaveSettings(path);
    return doc;
}

int CVarnelDlg::LoadSettingsFile(const QString& path)
{
    // The user folder and "config/setting.ini" are joined without adding a separator.
    const QString file = path.isEmpty() ? theApp.m_strUserFolder + QStringLiteral("config/setting.ini") : path;
    for (CKvPage* page : TopLevelPages())
        page->LoadSettings(file);
    // Always returns 1; the pages' own load results are not passed on.
    return 1;
}

void CVarnelDlg::OnBnClickedOpen() {}
void CVarnelDlg::OnBnClickedSave() {}
void CVarnelDlg::OnBnClickedAbout() {}
void CVarnelDlg::OnBnClickedSetting() {}
void CVarnelDlg::OnBnClickedInitSdCard() {}
void CVarnelDlg::OnBnClickedEjectSdCard() {}
