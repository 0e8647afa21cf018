/*
 * Builds the Network page: an Enable check over a mobile-data group, a Wi-Fi group and a
 * voice-call group, all read from and written to section 3G/LTE. The two Wi-Fi edits show one
 * element of m_WifiCred at a time, either a station slot or the access point. StoreShown copies
 * the edits back into the array before any switch, and ShowElement loads the next element and
 * reruns the password rule. Saving first stores the shown element, then writes all eleven
 * elements. Enable is passed on to the server pages and the service page's button functions, which
 * in turn decide whether the voice-call edits are enabled.
 */
#include "pages/general/DlgSetNetwork.h"

#include "app/KvEdit.h"
#include "app/VarnelApp.h"
#include "pages/PageRegistry.h"
#include "platform/TextCodePage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Keys of section 3G/LTE, in the order the page writes them.
constexpr IntKey kEnable{"NET_3G_ENABLE", 0};
constexpr IntKey kWifiEnable{"NET_WIFI_ENABLE", 0};  // read only when NET_3G_ENABLE is 0; never written
constexpr TextKey kDial{"NET_3G_DIAL", ""};
constexpr TextKey kApn{"NET_3G_APN", ""};
constexpr TextKey kUser{"NET_3G_USER", ""};
constexpr TextKey kPass{"NET_3G_PASS", ""};
// One pair per station slot, numbered from 00.
constexpr TextKey kSlotSsid{"NET_WIFI_SSID_%02d", ""};  // UTF-8
constexpr TextKey kSlotPassword{"NET_WIFI_PASSWORD_%02d", ""};
constexpr IntKey kWifiMode{"NET_WIFI_MODE", 0};
constexpr TextKey kApSsid{"NET_WIFI_APMODE_SSID", ""};  // UTF-8
constexpr TextKey kApPassword{"NET_WIFI_APMODE_PASSWORD", ""};
constexpr TextKey kNumberToCall{"NUMBER_TO_CALL", ""};
constexpr TextKey kNumberToAccept{"NUMBER_TO_ACCEPT", ""};

// Elements 0 to 9 of m_WifiCred are these slots; kApElement comes right after them, so every loop
// over the slots stops short of the access point.
constexpr int kStationSlots = 10;
// The typing limit shared by the calling and receiving number edits.
constexpr int kNumberChars = 31;
// A Wi-Fi password needs at least this many characters (none at all is allowed too).
constexpr int kMinWifiPassword = 8;
// The longest an SSID (bytes of UTF-8) and a WPA password (characters) can be; typing stops there.
constexpr int kSsidBytes = 32;
constexpr int kWifiPasswordChars = 63;
// The service page's button function that takes the voice-call numbers' place.
constexpr int kButtonPanic = 1;

// Looks up `key` among the NETWORK texts of the language file, with `def` as the fallback.
QString NetText(const char* key, const char* def) { return theApp.GetLangText("NETWORK", key, def); }

}  // namespace

// Builds no widgets; they appear only in OnInitDialog, so the accessors below test their pointers
// for null first.
CDlgSetNetwork::CDlgSetNetwork(QWidget* parent) : CKvPage(parent) {}

void CDlgSetNetwork::OnInitDialog()
{
    InstallPageKeyFilter(this);
    m_chkEnable = new QCheckBox(NetText("ENABLE", "Enable"), this);
    BuildMobileGroup();
    BuildWifiGroup();
    BuildVoiceCallGroup();

    auto* page = new QVBoxLayout(this);
    page->addWidget(m_chkEnable);
    page->addWidget(m_grp3gLte);
    page->addWidget(m_grpWifi);
    page->addWidget(m_grpVoiceCall);
    page->addStretch(1);

    // Runs after the Build methods because it fills and limits widgets they create.
    InitControls();

    // User actions only, apart from the password rule, which also follows text the page sets.
    connect(m_chkEnable, &QCheckBox::clicked, this, &CDlgSetNetwork::OnBnClickedEnable);
    connect(m_rdoStaMode, &QRadioButton::clicked, this, &CDlgSetNetwork::OnBnClickedStaMode);
    connect(m_rdoApMode, &QRadioButton::clicked, this, &CDlgSetNetwork::OnBnClickedApMode);
    connect(m_cboWifiSlot, &QComboBox::activated, this, &CDlgSetNetwork::OnCbnSelchangeWifiSlot);
    connect(m_edtWifiPassword, &QLineEdit::textChanged, this, &CDlgSetNetwork::OnEnChangeWifiPassword);
}

void CDlgSetNetwork::BuildMobileGroup()
{
    m_grp3gLte = new QGroupBox(NetText("3GLTE", "3G/LTE"), this);
    QWidget* group = m_grp3gLte;
    m_lblDialNo = new QLabel(NetText("DIALNO", "Dial No."), group);
    m_edtDialNo = new QLineEdit(group);
    m_lblApn = new QLabel(NetText("APN", "APN"), group);
    m_edtApn = new QLineEdit(group);
    m_lblUserId = new QLabel(NetText("USERID", "User ID"), group);
    m_edtUserId = new QLineEdit(group);
    m_lblMobilePassword = new QLabel(NetText("PASSWORD", "Password"), group);
    m_edtMobilePassword = new QLineEdit(group);
    m_edtMobilePassword->setEchoMode(QLineEdit::Password);
    m_lblDongleType = new QLabel(group);
    m_cboDongleType = new QComboBox(group);
    auto* grid = new QGridLayout(group);
    grid->addWidget(m_lblDialNo, 0, 0);
    grid->addWidget(m_edtDialNo, 0, 1);
    grid->addWidget(m_lblApn, 1, 0);
    grid->addWidget(m_edtApn, 1, 1);
    grid->addWidget(m_lblUserId, 2, 0);
    grid->addWidget(m_edtUserId, 2, 1);
    grid->addWidget(m_lblMobilePassword, 3, 0);
    grid->addWidget(m_edtMobilePassword, 3, 1);
    AddRow(grid, 4, m_lblDongleType, {m_cboDongleType});
    grid->setColumnStretch(2, 1);
    FollowEnabled(m_lblDialNo, {m_edtDialNo});
    FollowEnabled(m_lblApn, {m_edtApn});
    FollowEnabled(m_lblUserId, {m_edtUserId});
    FollowEnabled(m_lblMobilePassword, {m_edtMobilePassword});
}

void CDlgSetNetwork::BuildWifiGroup()
{
    m_grpWifi = new QGroupBox(NetText("WIFI", "Wi-Fi"), this);
    QWidget* group = m_grpWifi;
    m_rdoStaMode = new QRadioButton(NetText("STAMODE", "STA Mode"), group);
    m_rdoApMode = new QRadioButton(NetText("APMODE", "AP Mode"), group);
    // The button group is parented to the Wi-Fi box and keeps the two mode buttons exclusive.
    auto* modes = new QButtonGroup(group);
    modes->addButton(m_rdoStaMode);
    modes->addButton(m_rdoApMode);
    m_lblWifiSlot = new QLabel(NetText("AP", "AP"), group);
    m_cboWifiSlot = new QComboBox(group);
    m_lblSsid = new QLabel(NetText("SSID", "SSID"), group);
    m_edtSsid = new CKvEdit(group);
    m_lblWifiPassword = new QLabel(NetText("PASSWORD", "Password"), group);
    m_edtWifiPassword = new CKvEdit(group);
    m_edtWifiPassword->setEchoMode(QLineEdit::Password);
    m_lblLeast8Digits = new QLabel(NetText("LEAST8DIGITS", "Passwords must be at least eight characters."), group);
    // Starts empty and hidden; ApplyPasswordRule fills it with the names of networks whose
    // password is too short, drawn in dark red.
    m_lblShortPassword = new QLabel(group);
    QPalette warning = m_lblShortPassword->palette();
    warning.setColor(QPalette::WindowText, QColor(192, 0, 0));
    m_lblShortPassword->setPalette(warning);
    m_lblShortPassword->hide();

    // Hiding the slot row lets the rows below it move up: the access-point layout.
    auto* grid = new QGridLayout(group);
    grid->addLayout(PackedRow({m_rdoStaMode, m_rdoApMode}), 0, 0, 1, 2);
    AddRow(grid, 1, m_lblWifiSlot, {m_cboWifiSlot});
    grid->addWidget(m_lblSsid, 2, 0);
    grid->addWidget(m_edtSsid, 2, 1);
    grid->addWidget(m_lblWifiPassword, 3, 0);
    grid->addWidget(m_edtWifiPassword, 3, 1);
    grid->addWidget(m_lblLeast8Digits, 4, 1);
    grid->addWidget(m_lblShortPassword, 5, 1);
    grid->setColumnStretch(2, 1);
    FollowEnabled(m_lblSsid, {m_edtSsid});
    FollowEnabled(m_lblWifiPassword, {m_edtWifiPassword});
    FollowEnabled(m_lblLeast8Digits, {m_edtWifiPassword});
}

void CDlgSetNetwork::BuildVoiceCallGroup()
{
    m_grpVoiceCall = new QGroupBox(NetText("VOICECALL", "Voice Call"), this);
    QWidget* group = m_grpVoiceCall;
    m_lblCallNumber = new QLabel(NetText("CALLNUMBER", "Calling Number"), group);
    m_edtCallNumber = new CKvEdit(group);
    m_lblAcceptNumber = new QLabel(NetText("ACCEPTNUMBER", "Receive Number"), group);
    m_edtAcceptNumber = new CKvEdit(group);
    auto* grid = new QGridLayout(group);
    grid->addWidget(m_lblCallNumber, 0, 0);
    grid->addWidget(m_edtCallNumber, 0, 1);
    grid->addWidget(m_lblAcceptNumber, 1, 0);
    grid->addWidget(m_edtAcceptNumber, 1, 1);
    grid->setColumnStretch(2, 1);
    FollowEnabled(m_lblCallNumber, {m_edtCallNumber});
    FollowEnabled(m_lblAcceptNumber, {m_edtAcceptNumber});
}

void CDlgSetNetwork::InitControls()
{
    m_cboWifiSlot->clear();
    for (int n = 0; n < kStationSlots; ++n)
        m_cboWifiSlot->addItem(CVarnelApp::FormatString("%d", n + 1), n);
    m_nWifiSlot = 0;

    // Digits and "+" only, at most 31 of them when typed.
    for (CKvEdit* number : {m_edtCallNumber, m_edtAcceptNumber}) {
        number->SetLimitText(kNumberChars);
        number->m_nFilterMode = CKvEdit::FilterPhoneNumber;
    }

    // What the recorder's Wi-Fi takes: an SSID of 32 bytes, a WPA password of 63 characters.
    m_edtSsid->SetLimitUtf8Bytes(kSsidBytes);
    m_edtWifiPassword->SetLimitText(kWifiPasswordChars);

    // The dongle row is built but never shown.
    m_lblDongleType->hide();
    m_cboDongleType->hide();
}

void CDlgSetNetwork::LoadSettings(const QString& path)
{
    const PageSection net(QStringLiteral("3G/LTE"), path);
    // A 0 in the 3G key falls back to the Wi-Fi key. For example, NET_3G_ENABLE=0 and
    // NET_WIFI_ENABLE=1 gives a checked Enable, and the next save writes NET_3G_ENABLE=1.
    int enable = net.Int(kEnable);
    if (enable == 0)
        enable = net.Int(kWifiEnable);
    m_chkEnable->setChecked(enable != 0);
    g_pMainDlg->m_pageVXL5.m_pageMain.SetNetEnable(enable != 0);
    g_pMainDlg->m_pageSystem.m_pageService.UpdateButtonFunctions();

    net.LoadText(m_edtDialNo, kDial);
    net.LoadText(m_edtApn, kApn);
    net.LoadText(m_edtUserId, kUser);
    net.LoadText(m_edtMobilePassword, kPass);

    // Every element is replaced: nothing typed before survives a load.
    for (int n = 0; n < kStationSlots; ++n) {
        // SSIDs are stored as UTF-8 bytes and converted here; passwords are read as plain text.
        m_WifiCred[n].ssid = platform::FromUtf8(net.Utf8(kSlotSsid.Numbered(n)));
        m_WifiCred[n].password = net.Text(kSlotPassword.Numbered(n));
    }
    m_WifiCred[kApElement].ssid = platform::FromUtf8(net.Utf8(kApSsid));
    m_WifiCred[kApElement].password = net.Text(kApPassword);

    // Any nonzero mode selects the access-point layout.
    if (net.Int(kWifiMode) != 0) {
        m_rdoApMode->setChecked(true);
        SetWifiModeLayout(false);
        ShowElement(kApElement);
    } else {
        m_rdoStaMode->setChecked(true);
        SetWifiModeLayout(true);
        // The slot shown before stays shown.
        SelectComboByData(m_cboWifiSlot, m_nWifiSlot);
        // Reads the slot back from the combo so that m_nWifiSlot always names the item the list
        // shows.
        m_nWifiSlot = ComboData(m_cboWifiSlot);
        ShowElement(m_nWifiSlot);
    }

    net.LoadText(m_edtCallNumber, kNumberToCall);
    net.LoadText(m_edtAcceptNumber, kNumberToAccept);
    // Runs last so that the loaded Enable reaches this page's controls and the dependent pages.
    UpdateControls();
}

void CDlgSetNetwork::SaveSettings(const QString& path)
{
    const PageSection net(QStringLiteral("3G/LTE"), path);
    net.SaveCheck(kEnable, m_chkEnable);
    net.SaveText(kDial, m_edtDialNo);
    net.SaveText(kApn, m_edtApn);
    net.SaveText(kUser, m_edtUserId);
    net.SaveText(kPass, m_edtMobilePassword);

    // Without this step, text typed into the shown element since the last switch would not reach
    // the array and would be lost.
    StoreShown();
    for (int n = 0; n < kStationSlots; ++n) {
        net.WriteUtf8(kSlotSsid.Numbered(n), m_WifiCred[n].ssid.toUtf8());
        net.WriteText(kSlotPassword.Numbered(n), m_WifiCred[n].password);
    }
    // The mode key follows the access-point button; LoadSettings treats any nonzero value as the
    // access point.
    net.SaveCheck(kWifiMode, m_rdoApMode);
    net.WriteUtf8(kApSsid, m_WifiCred[kApElement].ssid.toUtf8());
    net.WriteText(kApPassword, m_WifiCred[kApElement].password);

    net.SaveText(kNumberToCall, m_edtCallNumber);
    net.SaveText(kNumberToAccept, m_edtAcceptNumber);
}

void CDlgSetNetwork::UpdateControls()
{
    const bool e = m_chkEnable->isChecked();
    // The voice-call edits are absent from this list because UpdateVoiceCall decides them. The
    // dongle combo is absent too.
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_edtDialNo, m_edtApn, m_edtUserId, m_edtMobilePassword, m_rdoStaMode,
                                         m_rdoApMode, m_edtSsid, m_edtWifiPassword, m_cboWifiSlot})
        w->setEnabled(e);
    UpdateVoiceCall();

    CDlgSetVXL5New& server = g_pMainDlg->m_pageVXL5;
    server.m_pageMain.SetNetEnable(e);
    server.UpdateControls();  // the main page, then the trigger page
    // The service page's button functions depend on Enable, so they are refreshed whenever it
    // changes.
    g_pMainDlg->m_pageSystem.m_pageService.UpdateButtonFunctions();
}

void CDlgSetNetwork::UpdateVoiceCall()
{
    if (!m_chkEnable)
        return;  // not built yet: pages of earlier tabs are built first
    const CDlgSetSystemService& service = g_pMainDlg->m_pageSystem.m_pageService;
    // Both buttons working as panic buttons leave nothing to place a call with.
    const bool bothPanic = service.ButtonFunction(0) == kButtonPanic && service.ButtonFunction(1) == kButtonPanic;
    const bool v = m_chkEnable->isChecked() && !bothPanic;
    m_edtCallNumber->setEnabled(v);
    m_edtAcceptNumber->setEnabled(v);
}

// Returns false until the page is built.
bool CDlgSetNetwork::IsNetworkEnabled() const { return m_chkEnable && m_chkEnable->isChecked(); }

bool CDlgSetNetwork::IsApMode() const { return m_rdoApMode && m_rdoApMode->isChecked(); }

QString CDlgSetNetwork::TakeApCredentials()
{
    // Copies whatever the edits show in either layout; in the station layout the shown slot's text
    // becomes the access-point pair.
    m_WifiCred[kApElement] = {m_edtSsid->text(), m_edtWifiPassword->text()};
    return m_WifiCred[kApElement].password;
}

void CDlgSetNetwork::SetWifiModeLayout(bool show)
{
    m_lblWifiSlot->setVisible(show);
    m_cboWifiSlot->setVisible(show);
    // The rows below the slot row move with it (the layout closes the gap); the position is remembered.
    m_nRowPos = show ? 1 : -1;
}

int CDlgSetNetwork::ShownElement() const { return m_nRowPos == -1 ? kApElement : m_nWifiSlot; }

// Must run before m_nRowPos or m_nWifiSlot changes, because ShownElement picks the target element
// from those two fields.
void CDlgSetNetwork::StoreShown() { m_WifiCred[ShownElement()] = {m_edtSsid->text(), m_edtWifiPassword->text()}; }

void CDlgSetNetwork::ShowElement(int element)
{
    // setText fires textChanged, which already runs the rule once for the new password.
    m_edtSsid->setText(m_WifiCred[element].ssid);
    m_edtWifiPassword->setText(m_WifiCred[element].password);
    // The other elements may have changed even when the shown text did not.
    ApplyPasswordRule();
}

QList<int> CDlgSetNetwork::ShortPasswords() const
{
    const int shown = ShownElement();
    QList<int> shortOnes;
    // The bound includes kApElement, so all 11 elements are checked.
    for (int i = 0; i <= kApElement; ++i) {
        // For the shown element the array can lag behind the edit until StoreShown, so the edit's
        // text is used instead.
        const qsizetype n = i == shown ? m_edtWifiPassword->text().size() : m_WifiCred[i].password.size();
        // An empty password passes. For example, lengths 0 and 8 pass, while 3 counts as short.
        if (n >= 1 && n < kMinWifiPassword)
            shortOnes << i;
    }
    return shortOnes;
}

void CDlgSetNetwork::ApplyPasswordRule()
{
    const qsizetype n = m_edtWifiPassword->text().size();
    // While the shown password is short the slot list cannot be used, so no other slot can be
    // chosen from it.
    m_cboWifiSlot->setEnabled(n == 0 || n >= kMinWifiPassword);

    // Save waits until no stored network, shown or not, has a short password; the page names them.
    const QList<int> shortOnes = ShortPasswords();
    g_pMainDlg->EnableSave(shortOnes.isEmpty());
    QStringList names;
    for (int i : shortOnes)
        names << (i == kApElement ? m_rdoApMode->text()
                                  : m_lblWifiSlot->text() + QLatin1Char(' ') + QString::number(i + 1));
    m_lblShortPassword->setText(names.join(QStringLiteral(", ")));
    m_lblShortPassword->setVisible(!shortOnes.isEmpty());
}

void CDlgSetNetwork::OnBnClickedEnable() { UpdateControls(); }

void CDlgSetNetwork::OnBnClickedStaMode()
{
    // Saves the shown element while the old layout still decides which element that is.
    StoreShown();
    SetWifiModeLayout(true);
    ShowElement(m_nWifiSlot);
}

void CDlgSetNetwork::OnBnClickedApMode()
{
    StoreShown();
    SetWifiModeLayout(false);
    ShowElement(kApElement);
}

void CDlgSetNetwork::OnCbnSelchangeWifiSlot()
{
    // The new slot is read first, but StoreShown still saves under the old m_nWifiSlot, which
    // changes only afterwards.
    const int s = ComboData(m_cboWifiSlot);
    StoreShown();
    m_nWifiSlot = s;
    ShowElement(s);
}

// Runs on typing and also on setText, keeping Save and the warning label current.
void CDlgSetNetwork::OnEnChangeWifiPassword() { ApplyPasswordRule(); }
