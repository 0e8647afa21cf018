#include "window/VarnelDlg.h"

#include "app/AboutDlg.h"
#include "app/DlgMessage.h"
#include "app/DlgPassword.h"
#include "app/DlgSelectMedia.h"
#include "app/DlgSetting.h"
#include "app/EncScramble.h"
#include "app/NumberText.h"
#include "app/UiSeam.h"
#include "app/VarnelApp.h"
#include "app/VisualStyle.h"
#include "platform/Environment.h"
#include "platform/FileBatch.h"
#include "platform/FileRead.h"
#include "platform/TextCodePage.h"
#include "platform/Volumes.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLibrary>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

QString ToolVersion()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(VARNEL_VERSION_MAJOR)
        .arg(VARNEL_VERSION_MINOR)
        .arg(VARNEL_VERSION_PATCH)
        .arg(VARNEL_VERSION_TWEAK);
}

namespace {

// What a window manager's frame is expected to take while the window system has not said yet (before the
// window is first on the screen): a title bar and thin borders.
constexpr QMargins kExpectedFrame(8, 40, 8, 8);

}  // namespace

CVarnelDlg::CVarnelDlg(QWidget* parent) : QDialog(parent), m_hIcon(ToolIcon()), m_dlgWelcome(this)
{
    g_pMainDlg = this;
    // The application's own window, not a dialog over another one, so that taskbars and window switchers list
    // it; with a minimise box and no help button. It fits the screen it opens on (see FitToScreen).
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);

    m_tab = new QTabWidget(this);
    m_tab->setUsesScrollButtons(false);

    m_btnAbout = new QPushButton(QStringLiteral("About"), this);
    m_btnSetting = new QPushButton(QStringLiteral("Setting"), this);
    m_btnInitSdCard = new QPushButton(QStringLiteral("Init SD Card"), this);
    m_btnClose = new QPushButton(this);
    m_btnOpen = new QPushButton(QStringLiteral("Open"), this);
    m_btnSave = new QPushButton(QStringLiteral("Save"), this);
    m_btnEjectSdCard = new QPushButton(QStringLiteral("Eject SD Card"), this);
    m_btnSave->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnAbout);
    buttons->addWidget(m_btnSetting);
    buttons->addWidget(m_btnInitSdCard);
    buttons->addStretch(1);
    buttons->addWidget(m_btnClose);
    buttons->addWidget(m_btnOpen);
    buttons->addWidget(m_btnSave);
    buttons->addWidget(m_btnEjectSdCard);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_tab, 1);
    layout->addLayout(buttons);

    connect(m_btnOpen, &QPushButton::clicked, this, &CVarnelDlg::OnBnClickedOpen);
    connect(m_btnSave, &QPushButton::clicked, this, &CVarnelDlg::OnBnClickedSave);
    connect(m_btnAbout, &QPushButton::clicked, this, &CVarnelDlg::OnBnClickedAbout);
    connect(m_btnSetting, &QPushButton::clicked, this, &CVarnelDlg::OnBnClickedSetting);
    connect(m_btnInitSdCard, &QPushButton::clicked, this, &CVarnelDlg::OnBnClickedInitSdCard);
    connect(m_btnEjectSdCard, &QPushButton::clicked, this, &CVarnelDlg::OnBnClickedEjectSdCard);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

CVarnelDlg::~CVarnelDlg()
{
    WaitForSave();
    if (g_pMainDlg == this)
        g_pMainDlg = nullptr;
}

void CVarnelDlg::WaitForSave() { m_saveWorker.Wait(); }

void CVarnelDlg::showEvent(QShowEvent* event)
{
    if (!m_bFitted) {
        m_bFitted = true;
        FitToScreen();
        // The splash has done its work: its hidden window does not stay for the whole session.
        m_dlgWelcome.Release();
    }
    QDialog::showEvent(event);
}

void CVarnelDlg::FitToScreen()
{
    const QScreen* s = screen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (frame.isNull())
        frame = kExpectedFrame;
    // The whole window where the screen has room for it, else as much as there is; a page cut in one
    // direction gets room for its scroll bar in the other.
    const QSize room = area.size().shrunkBy(frame);
    QSize wanted = sizeHint();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (wanted.width() > room.width())
        wanted.rheight() += bar;
    if (wanted.height() > room.height())
        wanted.rwidth() += bar;
    resize(wanted.boundedTo(room).expandedTo(minimumSizeHint()));
    QRect placed(QPoint(), size().grownBy(frame));
    placed.moveCenter(area.center());
    const QPoint at(std::max(placed.left(), area.left()), std::max(placed.top(), area.top()));
    move(at);
    // Where the frame goes: a window manager that does not know the frame yet takes the point as the frame's.
    if (QWindow* window = windowHandle())
        window->setFramePosition(at);
}

int CVarnelDlg::exec()
{
    // Modal, it would carry the window system's modal state (on X11 _NET_WM_STATE_MODAL), which desktops give
    // dialogs; its own boxes and dialogs are modal over it all the same.
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    show();
    loop.exec(QEventLoop::DialogExec);
    return result();
}

void CVarnelDlg::done(int result)
{
    // The window does not go while a save still writes the file.
    WaitForSave();
    QDialog::done(result);
}

void CVarnelDlg::LoadPasswordFilter()
{
    // Only the copy beside the executable, by its absolute path: never a library found on a search path.
    const QString path = theApp.m_strExeFolder + QStringLiteral("/PwnedPasswordsDLL-API.so");
    auto* lib = new QLibrary(path, this);
    if (!theApp.m_strExeFolder.isEmpty() && lib->load()) {
        m_hPasswordFilterLib = lib;
    } else {
        delete lib;
        m_hPasswordFilterLib = nullptr;
        m_bPasswordFilter = 0;
    }
}

void CVarnelDlg::OnInitDialog()
{
    // Every window of the tool, the splash first, carries the tool's icon.
    QGuiApplication::setWindowIcon(m_hIcon);
    setWindowIcon(m_hIcon);
    LoadPasswordFilter();
    m_strVersion = ToolVersion();

    m_dlgWelcome.m_pane.m_strVersion = m_strVersion;
    m_dlgWelcome.m_pane.m_strTitle = theApp.ToolTitle();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_dlgWelcome.move(screen->availableGeometry().center() - m_dlgWelcome.rect().center());
    m_dlgWelcome.show();
    m_dlgWelcome.SetStep(0);

    setWindowTitle(theApp.ToolTitle());
    m_btnOpen->setText(theApp.GetLangText("ETC", "OPEN", "Open"));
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
    int step = 1;
    for (const Tab& t : tabs) {
        m_dlgWelcome.SetStep(step++);
        t.page->OnInitDialog();
        m_tab->addTab(ScrolledPage(t.page), theApp.GetLangText(t.section, t.key, t.text));
    }
    m_tab->setCurrentIndex(0);

    // The wait box exists before the default file is read: that read may wait for another program too.
    m_pWaitDlg = new CDlgMessage(0, this);
    m_dlgWelcome.SetStep(7);
    LoadSettingsFile(QString());
    m_dlgWelcome.SetStep(8);
    m_dlgWelcome.hide();
}

void CVarnelDlg::EnableSave(bool enable) { m_btnSave->setEnabled(enable); }

QList<CKvPage*> CVarnelDlg::TopLevelPages()
{
    return {&m_pageDevice, &m_pageRecord, &m_pageEvent, &m_pageSystem, &m_pageNetwork, &m_pageVXL5};
}

QList<CKvPage*> CVarnelDlg::SavePages()
{
    CDlgSetEvent& event = m_pageEvent;
    QList<CKvPage*> pages{&m_pageDevice, &m_pageRecord, &event.m_pageGSensor};
    if (CDlgSetEvent::HasSpeedPage())
        pages << &event.m_pageSpeed;
    pages << &event.m_pageEtc << &event.m_pageGeofence << &event.m_pageAdas << &event.m_pageDsm
          << &m_pageSystem.m_pageDateTime << &m_pageSystem.m_pageService << &m_pageNetwork << &m_pageVXL5.m_pageMain
          << &m_pageVXL5.m_pageTrigger;
    return pages;
}

platform::ProfileDocument CVarnelDlg::BuildSettingsDocument(const QString& path, platform::FileBatch* userFiles)
{
    const QDateTime now = platform::Now();
    const QDate d = now.date();
    const QTime t = now.time();
    const QString header = CVarnelApp::FormatString(";Configuration Tool %04d/%02d/%02d %02d:%02d:%02d", d.year(),
                                                    d.month(), d.day(), t.hour(), t.minute(), t.second());
    platform::ProfileDocument doc;
    doc.SetBytes(platform::ToLocal8(header) + "\r\n");
    platform::ProfileRedirect redirect(path, &doc);
    platform::FileBatch files;
    platform::FileBatchRedirect collect(&files);
    for (CKvPage* page : SavePages())
        page->SaveSettings(path);
    if (userFiles)
        *userFiles = files;
    return doc;
}

QString CVarnelDlg::DefaultSettingsFile() const
{
    return theApp.m_strUserFolder + QStringLiteral("config/setting.ini");
}

void CVarnelDlg::LoadPages(const QString& file)
{
    for (CKvPage* page : TopLevelPages())
        page->LoadSettings(file);
    m_bPagesLoaded = true;
}

namespace {

// The language text MESSAGE/`key` in a box with the tool's caption.
void Say(QWidget* parent, const char* key, const char* def, int icon = ui::MB_ICONINFORMATION)
{
    ui::ToolMessage(parent, theApp.GetLangText("MESSAGE", key, def), ui::MB_OK, icon);
}

QString WithSlash(const QString& path) { return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'); }

}  // namespace

namespace {

// The sections a settings file holds; a file with none of them holds no settings.
const char* const kSettingsSections[] = {"DEVICE", "RECORD", "EVENT",  "GEOFENCE", "ADAS",
                                         "DSM",    "SYSTEM", "3G/LTE", "VXL5"};

// Why a folder's files are not read or written now: another program holds the folder's lock.
QString FolderInUseText(const QString& folder)
{
    return theApp.GetLangText("MESSAGE", "FOLDERINUSE",
                              "Another program is using this folder; try again when it has finished.")
           + QLatin1Char('\n') + folder;
}

// Why the read of `file` that gave `status` and `error` refuses it: the reason, then the file's path; or an empty
// text. A missing file is refused only when `missingRefused`.
QString ReadRefusal(const QString& file, platform::ReadStatus status, int error, bool missingRefused)
{
    if (status == platform::ReadStatus::Read || (status == platform::ReadStatus::Missing && !missingRefused))
        return QString();
    return ReadFailureText(status, error) + QLatin1Char('\n') + file;
}

// Reads `file` whole into `result` when it is at most 1 MiB. Returns why it is refused (the reason, then the
// file's path), or an empty text; a missing file is refused only when `missingRefused`.
QString ReadWhole(const QString& file, platform::Links links, bool missingRefused, platform::ReadResult* result)
{
    result->status =
        platform::ReadRegularFile(file, platform::kMaxSettingsFileBytes, &result->bytes, &result->error, links);
    return ReadRefusal(file, result->status, result->error, missingRefused);
}

// Reads the settings file into `doc` and the files beside it that the pages read into `userFiles`, all while no
// save changes the folder (holding its lock shared, waiting for it as `wait` says), so that they are one saved set.
// The user files must be regular files of that folder, never read through a symbolic link. Returns why the file is
// refused (the reason, then the path of the file or folder at fault), or an empty text. A missing default settings
// file is no fault: it reads as a file without any section. `read` tells whether the settings file was there and
// read, `busy` whether another program held the folder's lock past the wait (then nothing was read).
QString ReadSettingsSnapshot(const QString& file, bool isDefault, platform::FolderReadLock::Wait wait,
                             platform::ProfileDocument* doc, bool* read, QMap<QString, platform::ReadResult>* userFiles,
                             bool* busy)
{
    const QString folder = QFileInfo(file).absolutePath();
    const platform::FolderReadLock lock(folder, wait);
    *read = false;
    *busy = lock.IsBusy();
    if (*busy)
        return FolderInUseText(folder);
    platform::ReadResult settings;
    const QString refusal = ReadWhole(file, platform::Links::Follow, !isDefault, &settings);
    *read = settings.status == platform::ReadStatus::Read;
    if (!refusal.isEmpty())
        return refusal;
    doc->SetBytes(settings.bytes);
    // A user file that is there but cannot be read would load as missing, and the next save would remove it.
    for (const QString& userFile :
         {CDlgSetSystemService::VehicleNoFile(file), CDlgSetSystemService::DriverIdFile(file)}) {
        platform::ReadResult user;
        const QString userRefusal = ReadWhole(userFile, platform::Links::NotFollowed, false, &user);
        if (!userRefusal.isEmpty())
            return userRefusal;
        userFiles->insert(userFile, user);
    }
    return QString();
}

bool HoldsSettings(const platform::ProfileDocument& doc)
{
    return std::any_of(std::begin(kSettingsSections), std::end(kSettingsSections),
                       [&doc](const char* section) { return doc.HasSection(QLatin1String(section)); });
}

}  // namespace

QString CVarnelDlg::ReadWholeBelow(const QString& folder, const QString& relative, QByteArray* bytes,
                                   platform::ReadStatus* status)
{
    int error = 0;
    *status = platform::ReadRegularFileBelow(folder, relative, platform::kMaxSettingsFileBytes, bytes, &error);
    return ReadRefusal(QDir::cleanPath(folder + QLatin1Char('/') + relative), *status, error, false);
}

namespace {

// Input a user gives: clicks, keys and their shortcuts, the wheel, touches and pens, closing a window.
bool IsUserInput(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
        return true;  // only keys make them
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::Close:
        return event.spontaneous();  // from the window system, not sent by the tool itself
    default:
        return false;
    }
}

// While it lives, every window of the tool but `box` drops the user's input as it comes, and the pointer says
// that the tool is busy. An event loop that excludes user input would hold that input back and deliver it once
// the wait is over, where it would act unasked.
class CInputDrop : public QObject {
public:
    explicit CInputDrop(const QWidget* box) : m_box(box)
    {
        qApp->installEventFilter(this);
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    }
    ~CInputDrop() override { QGuiApplication::restoreOverrideCursor(); }
    CInputDrop(const CInputDrop&) = delete;
    CInputDrop& operator=(const CInputDrop&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!IsUserInput(*event) || IsInBox(watched))
            return false;
        event->ignore();  // a window asked to close stays
        return true;
    }

private:
    bool IsInBox(const QObject* watched) const
    {
        if (!m_box)
            return false;
        if (watched->isWidgetType())
            return static_cast<const QWidget*>(watched)->window() == m_box;
        return watched->isWindowType() && watched == m_box->windowHandle();
    }

    const QWidget* m_box;
};

}  // namespace

void CVarnelDlg::RunBehindWaitBox(const std::function<void()>& work)
{
    // At start-up, before this window shows, the splash is what the user sees: the box is then one of the splash's
    // own, centred over it, which window managers keep above it, and it stays on top as a splash may.
    std::unique_ptr<CDlgMessage> splashBox;
    if (!isVisible() && m_dlgWelcome.isVisible()) {
        splashBox = std::make_unique<CDlgMessage>(0, &m_dlgWelcome);
        splashBox->setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    CDlgMessage* box = splashBox ? splashBox.get() : m_pWaitDlg;
    const CInputDrop dropInput(box);
    QEventLoop waiting;
    bool ended = false;
    CWorkerThread worker;
    worker.Start([&] {
        work();
        QMetaObject::invokeMethod(
            &waiting,
            [&] {
                ended = true;
                if (box && box->isVisible())
                    box->reject();
                waiting.quit();
            },
            Qt::QueuedConnection);
    });
    if (box)
        ui::RunModal(*box);
    // A box closed before the work ended (Escape, its close box) does not stop it: the window still paints while
    // the work goes on, and drops whatever input it is given until it has ended.
    if (!ended)
        waiting.exec();
    worker.Wait();
}

int CVarnelDlg::LoadSettingsFile(const QString& path)
{
    const QString file = path.isEmpty() ? DefaultSettingsFile() : path;
    const bool isDefault = file == DefaultSettingsFile();
    // The file is read once; the gate and every page see this one snapshot of it. It is read at once when no other
    // program holds its folder's lock; else the read waits for that lock off the window's thread, behind the wait
    // box, and the window goes on meanwhile.
    platform::ProfileDocument snapshot;
    bool read = false;
    bool busy = false;
    QMap<QString, platform::ReadResult> userFiles;
    QString refusal = ReadSettingsSnapshot(file, isDefault, platform::FolderReadLock::Wait::None, &snapshot, &read,
                                           &userFiles, &busy);
    if (busy)
        RunBehindWaitBox([&] {
            refusal = ReadSettingsSnapshot(file, isDefault, platform::FolderReadLock::Wait::Bounded, &snapshot, &read,
                                           &userFiles, &busy);
        });
    platform::ProfileRedirect redirect(file, &snapshot);
    const platform::ReadRedirect userReads(userFiles);
    const auto load = [&] {
        LoadPages(file);
        if (read && !HoldsSettings(snapshot))
            ui::ToolMessage(this,
                            theApp.GetLangText("MESSAGE", "NOSETTINGSFOUND",
                                               "No settings were found in this file; the pages show the default "
                                               "settings.")
                                + QLatin1Char('\n') + file,
                            ui::MB_OK, ui::MB_ICONWARNING);
        return 1;
    };
    QString cancelled = theApp.GetLangText("MESSAGE", "OPENCONFIGCANCEL", "Settings File Open Canceled.");
    if (!refusal.isEmpty()) {
        cancelled += QLatin1Char('\n') + refusal;
    } else {
        const std::uint32_t expected =
            UnscrambleEncNumber(snapshot.GetInt(QStringLiteral("RECORD"), QStringLiteral("ENC_USERPWD"), 0));
        if (expected == 0)
            return load();
        CDlgPassword prompt(this);
        prompt.m_nExpected = int(expected);
        if (ui::RunModal(prompt) == QDialog::Accepted)
            return load();
    }
    // A refused file is not read at all: it does not become the current file (the caller keeps the last one).
    const int result = refusal.isEmpty() ? 1 : 0;
    if (!isDefault || m_bPagesLoaded) {
        ui::ToolMessage(this, cancelled, ui::MB_OK, refusal.isEmpty() ? ui::MB_ICONINFORMATION : ui::MB_ICONWARNING);
        if (!isDefault && refusal.isEmpty())
            LoadSettingsFile(QString());
        return result;
    }
    // Start-up, and the default file is not loaded: nothing else would fill the pages, so they show their
    // built-in defaults, as a file without any section gives them.
    ui::ToolMessage(this,
                    cancelled + QLatin1Char('\n')
                        + theApp.GetLangText("MESSAGE", "BUILTINDEFAULTS", "The built-in default settings are shown."),
                    ui::MB_OK, ui::MB_ICONWARNING);
    snapshot.SetBytes(QByteArray());
    LoadPages(file);
    return result;
}

QString CVarnelDlg::DriveRootOfFile(const QString& path)
{
    const std::optional<platform::VolumeInfo> volume = platform::VolumeOfPath(path);
    if (volume && volume->removable)
        return WithSlash(volume->mountPoint);
    return WithSlash(QFileInfo(path).absolutePath());
}

void CVarnelDlg::OnBnClickedOpen()
{
    const QString path = ui::GetOpenFileName(this, QStringLiteral("INI Files (*.ini *.INI)"));
    if (path.isEmpty())
        return;
    if (LoadSettingsFile(path) == 0)
        return;  // refused unread: the current file stays what it was
    m_strLastFile = path;
    SetLastDrive(DriveRootOfFile(path));
}

namespace {

// The counted UTF-16 text the password filter takes: lengths in bytes.
struct FilterText {
    quint16 length;
    quint16 maximumLength;
    const char16_t* buffer;
};
using PasswordFilterFn = unsigned char (*)(const FilterText* accountName, const FilterText* fullName,
                                           const FilterText* password, unsigned char setOperation);

}  // namespace

bool CVarnelDlg::JudgeApPassword(const QString& password)
{
    if (!m_hPasswordFilterLib)
        return true;
    const auto filter = reinterpret_cast<PasswordFilterFn>(m_hPasswordFilterLib->resolve("PasswordFilter"));
    if (!filter)
        m_bPasswordFilter = 0;
    if (password.isEmpty() || m_bPasswordFilter != 1)
        return true;
    // The filter is told of a 256-byte buffer, so it gets one: the password (at most 128 characters), then zeros.
    std::array<char16_t, 128> buffer{};
    const QString text = password.left(qsizetype(buffer.size()));
    std::copy_n(text.utf16(), text.size(), buffer.begin());
    const FilterText counted{quint16(text.size() * 2), quint16(sizeof(buffer)), buffer.data()};
    return filter(nullptr, nullptr, &counted, 0) != 0;
}

void CVarnelDlg::OnBnClickedSave()
{
    if (IsSaving())
        return;  // one save at a time
    const QString t = m_pageRecord.EncryptionText();
    const auto invalid = [this] {
        Say(this, "INVALIDPASSWORD", "Invalid Encryption No. Valid range is 1000 ~ 99999999.", ui::MB_ICONWARNING);
    };
    if (t.startsWith(QLatin1Char('0'))) {
        invalid();
        return;
    }
    const std::uint32_t n = std::uint32_t(LeadingInt(t));
    if (n != 0) {
        if (n < kEncNumberMin || n > kEncNumberMax) {
            invalid();
            return;
        }
        CDlgPassword prompt(this);
        prompt.m_nExpected = int(n);
        if (ui::RunModal(prompt) != QDialog::Accepted) {
            Say(this, "SAVECONFIGCANCEL", "Settings File Save Canceled.");
            return;
        }
    }
    // In access-point mode the Wi-Fi edits become the access-point pair, whose password must pass the filter.
    const QString apPassword = m_pageNetwork.IsApMode() ? m_pageNetwork.TakeApCredentials() : QString();
    if (!JudgeApPassword(apPassword)) {
        Say(this, "APMODEPASSWORD", "AP Mode Password : Enter a complex password.", ui::MB_ICONWARNING);
        return;
    }
    SaveSettingsFile();
}

namespace {

// Makes sure that a save can write the files `names` into the config folder below the chosen target `root`: a real
// folder, made when it is missing, never a symbolic link, and nothing but regular files (or links, which a save
// replaces itself) under `names`. The folder so checked is held open in `checked`. Returns why not (the reason,
// then the path at fault), or an empty text.
QString PrepareSaveFolder(const QString& root, const QStringList& names, platform::HeldFolder* checked)
{
    const QString name = QStringLiteral("config");
    const QString folder = root + name;
    int error = checked->Open(root, name);
    if (error != 0 && error != ELOOP) {
        // Made when it is missing; what stands in the way says why it cannot be made.
        error = platform::MakeFolder(folder);
        if (error == 0)
            error = checked->Open(root, name);
        if (error != 0 && error != ELOOP)
            return theApp.GetLangText("MESSAGE", "SAVEFOLDERNOTMADE", "The folder could not be made (%s).")
                       .replace(QLatin1String("%s"), platform::SystemErrorText(error))
                   + QLatin1Char('\n') + folder;
    }
    if (error == ELOOP)
        return ReadFailureText(platform::ReadStatus::Link, ELOOP) + QLatin1Char('\n') + folder;
    for (const QString& file : names) {
        if (checked->HoldsSpecialFile(file))
            return theApp.GetLangText("MESSAGE", "SAVETARGETNOTREGULAR",
                                      "This is not a regular file (a folder, a pipe or a device); it is not "
                                      "replaced.")
                   + QLatin1Char('\n') + folder + QLatin1Char('/') + file;
    }
    return QString();
}

}  // namespace

int CVarnelDlg::SaveSettingsFile()
{
    CDlgSelectMedia chooser(this);
    ui::RunModal(chooser);
    const QString root = chooser.m_strResult;
    if (root.isEmpty()) {
        Say(this, "SAVECONFIGCANCEL", "Settings File Save Canceled.");
        return 0;
    }
    const std::optional<platform::VolumeInfo> volume = platform::VolumeOfPath(root);
    if (volume && volume->readOnly) {
        Say(this, "WRITEPROTECTEDMEDIA", "Disk Write Protection On. \n Switch Off And Try Again.", ui::MB_ICONWARNING);
        return 0;
    }
    m_strLastSaveRoot = root;
    SetLastDrive(root);

    const QString folder = root + QStringLiteral("config");
    const QString target = folder + QStringLiteral("/setting.ini");
    const auto cancel = [this](const QString& why) {
        ui::ToolMessage(this,
                        theApp.GetLangText("MESSAGE", "SAVECONFIGCANCEL", "Settings File Save Canceled.")
                            + QLatin1Char('\n') + why,
                        ui::MB_OK, ui::MB_ICONWARNING);
        return 0;
    };
    platform::HeldFolder checked;
    QStringList names;
    for (const QString& file :
         {target, CDlgSetSystemService::VehicleNoFile(target), CDlgSetSystemService::DriverIdFile(target)})
        names << QFileInfo(file).fileName();
    const QString refusal = PrepareSaveFolder(root, names, &checked);
    if (!refusal.isEmpty())
        return cancel(refusal);
    if (QFileInfo::exists(target)) {
        const int answer =
            ui::ToolMessage(this, theApp.GetLangText("MESSAGE", "OVERWRITE", "File already exists.\nOverwrite?"),
                            ui::MB_YESNO, ui::MB_ICONQUESTION);
        if (answer != ui::IDYES) {
            Say(this, "SAVECONFIGCANCEL", "Settings File Save Canceled.");
            return 0;
        }
        // The old file stays until the new one is complete.
    }
    // The save goes into the folder that was checked and nowhere else: opened once more now that the user has
    // answered, it must still be that folder (not a link or another folder put in its place, nor one on another
    // card), and every step of the save then goes through it.
    auto held = std::make_shared<platform::HeldFolder>();
    if (held->Open(root, QStringLiteral("config")) != 0 || !held->IsSame(checked))
        return cancel(theApp.GetLangText("MESSAGE", "SAVEFOLDERCHANGED",
                                         "The folder is no longer the one that was checked (it was moved or replaced, "
                                         "or the card was changed); nothing was saved.")
                      + QLatin1Char('\n') + folder);

    // The pages write into memory: the settings file and the files beside it. The worker puts them on the
    // disk, each file replaced on its own once every new one is complete, the settings file last: a settings
    // file with this save's header line means that the whole save landed.
    platform::FileBatch files;
    const platform::ProfileDocument doc = BuildSettingsDocument(target, &files);
    files.Write(target, doc.ToBytes());
    files.SetFolder(held);
    m_saveWorker.Start([this, files, folder] {
        QString error;
        QStringList changed;
        bool busy = false;
        const bool ok = files.Commit(&error, &changed, &busy);
        if (busy)
            error = FolderInUseText(folder);
        QMetaObject::invokeMethod(
            this, [this, ok, error, changed] { OnSaveFinished(ok, error, changed); }, Qt::QueuedConnection);
    });
    QMetaObject::invokeMethod(this, &CVarnelDlg::OnShowWaitMessage, Qt::QueuedConnection);
    return 1;
}

void CVarnelDlg::OnShowWaitMessage()
{
    // A save that has already ended gets no box.
    if (IsSaving() && m_pWaitDlg)
        ui::RunModal(*m_pWaitDlg);
}

void CVarnelDlg::OnSaveFinished(bool ok, const QString& error, const QStringList& changed)
{
    WaitForSave();
    if (m_pWaitDlg && m_pWaitDlg->isVisible())
        m_pWaitDlg->reject();
    if (ok) {
        Say(this, "SAVECONFIGOK", "Settings File Save Complete.");
        return;
    }
    QString text =
        theApp.GetLangText("MESSAGE", "SAVECONFIGCANCEL", "Settings File Save Canceled.") + QLatin1Char('\n') + error;
    // Files the save changed and could not put back are named, so that the user knows what the card holds.
    if (!changed.isEmpty()) {
        QStringList names;
        for (const QString& path : changed)
            names << QFileInfo(path).fileName();
        text += QLatin1Char('\n')
                + theApp.GetLangText("MESSAGE", "SAVEFILESCHANGED", "These files were changed before the save stopped:")
                + QLatin1Char(' ') + names.join(QStringLiteral(", "));
    }
    ui::ToolMessage(this, text, ui::MB_OK, ui::MB_ICONERROR);
}

void CVarnelDlg::OnBnClickedAbout()
{
    CAboutDlg dlg(m_strVersion, this);
    ui::RunModal(dlg);
}

void CVarnelDlg::OnBnClickedSetting()
{
    CDlgSetting dlg(this);
    ui::RunModal(dlg);
}
