// The network page in the real main window: defaults, the Enable fallback, the stored networks across slots
// and modes, the password-length rule on Save, UTF-8 SSIDs, the number filter, the reach into the
// server-upload pages, and the Save command's access-point step with a password-filter library.

#include "FakePasswordFilter.h"
#include "pages/PageFixture.h"

#include "app/DlgSelectMedia.h"
#include "app/KvEdit.h"
#include "pages/general/DlgSetNetwork.h"
#include "pages/general/DlgSetSystemService.h"
#include "pages/general/DlgSetVXL5NewMain.h"
#include "pages/general/DlgSetVXL5NewTrigger.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLayout>
#include <QLibrary>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

using namespace pagetest;

namespace {

// The ten slot keys with one SSID and password each, then the mode and the access point.
QList<QByteArray> WifiLines(const QList<QPair<QByteArray, QByteArray>>& networks, int mode, const QByteArray& apSsid,
                            const QByteArray& apPassword)
{
    // Each of the ten slots gets an SSID line and a password line, so the list always holds 23
    // lines: 20 slot lines, then the mode, the access-point SSID and the access-point password.
    QList<QByteArray> lines;
    // The key is built as "_0" plus the number, so n runs from 0 to 9 and gives suffixes 00 to 09.
    for (int n = 0; n < 10; ++n) {
        // QList::value returns a default pair of empty byte arrays past the end, so an empty
        // `networks` list yields ten slots written as "KEY=" with nothing after the sign.
        const auto& slot = networks.value(n);
        lines << "NET_WIFI_SSID_0" + QByteArray::number(n) + '=' + slot.first
              << "NET_WIFI_PASSWORD_0" + QByteArray::number(n) + '=' + slot.second;
    }
    // The mode is written as a number: callers pass 0 for station mode and 1 for access-point
    // mode.
    lines << "NET_WIFI_MODE=" + QByteArray::number(mode) << "NET_WIFI_APMODE_SSID=" + apSsid
          << "NET_WIFI_APMODE_PASSWORD=" + apPassword;
    return lines;
}

}  // namespace

// Each test slot runs against a fresh main window: init starts the fixture before every test and
// cleanup stops it after, so no state carries from one test to the next.
class TestPageNetwork : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void defaultsWithoutSection();
    void enableFallback_data();
    void enableFallback();
    void saveWritesEveryKeyInOrder();
    void typingAcrossSlotsAndModes();
    void loadReplacesEveryElementAndKeepsTheSlot();
    void modeLayout();
    void passwordLengthTyped_data();
    void passwordLengthTyped();
    void passwordLengthLoaded_data();
    void passwordLengthLoaded();
    void shortPasswordInAnotherSlotKeepsSaveDisabled();
    void utf8SsidRoundTrip();
    void longSsidIsCutByTheRead();
    void wifiEditsHoldWhatTheRecorderTakes();
    void numberEditsTakeAsciiDigitsAndPlus();
    void enableGatesPageAndServerUpload();
    void voiceCallFollowsButtonFunctions();
    void languageTexts();
    void callsBeforeTheCalleeIsBuilt();
    void saveCommandAccessPointStep_data();
    void saveCommandAccessPointStep();

private:
    // Enable on, as a user clicks it.
    void EnableNetwork();
    // Loads a filter library copied beside the executable, as the main window loads it at start-up.
    FakeFilterRecord* UseFilterLibrary(const QString& built);

    // Owns the main window under test; Start, Load, Saved and Restart all act on the window it
    // holds.
    MainWindowFixture m_fx;
    // Points into the window owned by `m_fx`, so it is valid only between init and cleanup, and it
    // must be set again after any Restart.
    CDlgSetNetwork* m_page = nullptr;
};

// QtTest calls this before every test function; a failed QVERIFY here fails that test before its
// body runs.
void TestPageNetwork::init()
{
    QVERIFY(m_fx.Start());
    m_page = &m_fx.Dlg()->m_pageNetwork;
}

// The pointer is cleared before Stop so that nothing can use a page of a window that has been torn
// down.
void TestPageNetwork::cleanup()
{
    m_page = nullptr;
    m_fx.Stop();
}

// Clicks only when the box is unchecked, so calling it on a network that is already on leaves it
// on. A failing QVERIFY here returns from this helper only, not from the calling test.
void TestPageNetwork::EnableNetwork()
{
    if (!m_page->m_chkEnable->isChecked())
        Click(m_page->m_chkEnable);
    QVERIFY(m_page->m_chkEnable->isChecked());
}

// Returns null if the copy, the load or the lookup of FakeFilterLastCall fails, and callers wrap
// the call in QVERIFY. The library object is parented to the dialog, so it is deleted with the
// window.
FakeFilterRecord* TestPageNetwork::UseFilterLibrary(const QString& built)
{
    CVarnelDlg* dlg = m_fx.Dlg();
    const QString path = theApp.m_strExeFolder + QStringLiteral("/PwnedPasswordsDLL-API.so");
    // QFile::copy does not overwrite an existing file, so a copy left by an earlier test is
    // removed first.
    QFile::remove(path);
    if (!QFile::copy(built, path))
        return nullptr;
    auto* lib = new QLibrary(path, dlg);
    if (!lib->load())
        return nullptr;
    // Sets the same two members the main window sets at start-up, so the Save command takes the
    // filter step with this library.
    dlg->m_hPasswordFilterLib = lib;
    dlg->m_bPasswordFilter = 1;
    // FakeFilterLastCall hands back a pointer to the library's record of its last call. The record
    // is reset so that the call count starts at zero for each test.
    auto record = reinterpret_cast<FakeFilterLastCallFn>(lib->resolve("FakeFilterLastCall"));
    if (!record)
        return nullptr;
    *record() = FakeFilterRecord();
    return record();
}

// The first Load fills the page, and the second file has no [3G/LTE] section at all. Every field
// must therefore fall back to its default instead of keeping the earlier values.
void TestPageNetwork::defaultsWithoutSection()
{
    m_fx.Load("[3G/LTE]\r\nNET_3G_ENABLE=1\r\nNET_3G_APN=web\r\nNET_WIFI_SSID_00=Depot\r\nNET_WIFI_MODE=1\r\n"
              "NET_WIFI_APMODE_PASSWORD=1234567\r\nNUMBER_TO_CALL=112\r\n");
    m_fx.Load(";Configuration Tool\r\n[DEVICE]\r\nCH1_ENABLE=1\r\n");

    CDlgSetNetwork* p = m_page;
    // With the section missing, Enable is off, and each edit below is both empty and disabled.
    QVERIFY(!p->m_chkEnable->isChecked());
    for (QLineEdit* edit :
         {p->m_edtDialNo, p->m_edtApn, p->m_edtUserId, p->m_edtMobilePassword, static_cast<QLineEdit*>(p->m_edtSsid),
          static_cast<QLineEdit*>(p->m_edtWifiPassword), static_cast<QLineEdit*>(p->m_edtCallNumber),
          static_cast<QLineEdit*>(p->m_edtAcceptNumber)}) {
        QCOMPARE(edit->text(), QString());
        QVERIFY(!edit->isEnabled());
    }
    QVERIFY(p->m_rdoStaMode->isChecked());
    QVERIFY(!p->m_rdoApMode->isChecked());
    QVERIFY(!p->m_rdoStaMode->isEnabled());
    QVERIFY(!p->m_cboWifiSlot->isEnabled());
    // The slot list is disabled but still shown; it is hidden only in access-point mode (see
    // modeLayout).
    QVERIFY(!p->m_cboWifiSlot->isHidden());
    // `m_nRowPos` is 1 in station mode and -1 in access-point mode, as modeLayout checks for both
    // modes.
    QCOMPARE(p->m_nRowPos, 1);
    QCOMPARE(p->m_cboWifiSlot->currentText(), QStringLiteral("1"));
    // The list shows slots one-based, while the item data is the zero-based index: the tenth item,
    // "10", carries 9.
    QCOMPARE(Items(p->m_cboWifiSlot), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    QCOMPARE(p->m_cboWifiSlot->itemData(9).toInt(), 9);
    for (const auto& cred : p->m_WifiCred)
        QVERIFY(cred.ssid.isEmpty() && cred.password.isEmpty());
    // No password is set, so none is short and Save stays available.
    QVERIFY(m_fx.Dlg()->m_btnSave->isEnabled());
    QVERIFY(p->m_lblShortPassword->isHidden());
    QVERIFY(!p->m_lblLeast8Digits->isHidden());
    QVERIFY(p->m_lblDongleType->isHidden() && p->m_cboDongleType->isHidden());
    QCOMPARE(p->m_edtWifiPassword->echoMode(), QLineEdit::Password);
    QCOMPARE(p->m_edtMobilePassword->echoMode(), QLineEdit::Password);
    QCOMPARE(p->m_edtSsid->echoMode(), QLineEdit::Normal);
    QCOMPARE(p->m_edtCallNumber->m_nFilterMode, 4);
    // Matches the 31-character cap that numberEditsTakeAsciiDigitsAndPlus reaches by typing.
    QCOMPARE(p->m_edtAcceptNumber->LimitText(), 31);
    QVERIFY(!m_fx.Dlg()->m_pageVXL5.m_pageMain.IsNetEnabled());

    // Expected order: five 3G keys, the 23 Wi-Fi lines, then the two numbers, 30 lines in all. The
    // same count is checked in passwordLengthLoaded.
    QList<QByteArray> expected = {"NET_3G_ENABLE=0", "NET_3G_DIAL=", "NET_3G_APN=", "NET_3G_USER=", "NET_3G_PASS="};
    expected << WifiLines({}, 0, "", "") << "NUMBER_TO_CALL="
             << "NUMBER_TO_ACCEPT=";
    QCOMPARE(m_fx.SavedSection("3G/LTE"), expected);
}

// Enable turns on when either NET_3G_ENABLE or NET_WIFI_ENABLE is non-zero, and off when both are
// 0 or absent. An empty NET_3G_ENABLE falls back to the Wi-Fi key, and a 2 is read as on.
void TestPageNetwork::enableFallback_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<bool>("enabled");
    // clang-format off
    QTest::newRow("Wi-Fi enable alone") << QByteArray("NET_WIFI_ENABLE=1\r\n") << true;
    QTest::newRow("3G 0, Wi-Fi 1") << QByteArray("NET_3G_ENABLE=0\r\nNET_WIFI_ENABLE=1\r\n") << true;
    QTest::newRow("3G empty, Wi-Fi 1") << QByteArray("NET_3G_ENABLE=\r\nNET_WIFI_ENABLE=1\r\n") << true;
    QTest::newRow("3G 1, Wi-Fi 0") << QByteArray("NET_3G_ENABLE=1\r\nNET_WIFI_ENABLE=0\r\n") << true;
    QTest::newRow("3G 2 saved as 1") << QByteArray("NET_3G_ENABLE=2\r\n") << true;
    QTest::newRow("both 0") << QByteArray("NET_3G_ENABLE=0\r\nNET_WIFI_ENABLE=0\r\n") << false;
    QTest::newRow("neither") << QByteArray("NET_3G_DIAL=*99#\r\n") << false;
    // clang-format on
}

// One setting is seen three ways: the check box, the page's query and the server-upload page. On
// save it becomes NET_3G_ENABLE (first line of the section) and VXL5 NET_ENABLE, while
// NET_WIFI_ENABLE is never written back.
void TestPageNetwork::enableFallback()
{
    QFETCH(QByteArray, keys);
    QFETCH(bool, enabled);
    m_fx.Load("[3G/LTE]\r\n" + keys);
    QCOMPARE(m_page->m_chkEnable->isChecked(), enabled);
    QCOMPARE(m_page->IsNetworkEnabled(), enabled);
    QCOMPARE(m_fx.Dlg()->m_pageVXL5.m_pageMain.IsNetEnabled(), enabled);
    const QByteArray saved = m_fx.Saved();
    QCOMPARE(SectionLines(saved, "3G/LTE").first(), QByteArray(enabled ? "NET_3G_ENABLE=1" : "NET_3G_ENABLE=0"));
    QVERIFY(!saved.contains("NET_WIFI_ENABLE"));
    QCOMPARE(m_fx.SavedValue("VXL5", "NET_ENABLE"), QByteArray(enabled ? "1" : "0"));
}

void TestPageNetwork::saveWritesEveryKeyInOrder()
{
    // Keys in another order, lower case, with a key of no page: the save writes the page's order.
    m_fx.Load(
        "[3G/LTE]\r\nnumber_to_accept=+4930111\r\nNET_WIFI_MODE=0\r\nNET_WIFI_PASSWORD_09=lastpass9\r\n"
        "NET_WIFI_SSID_09=Last\r\nNET_3G_PASS=mobile pw\r\nNET_3G_USER=fleet\r\nNET_3G_APN=internet.v6\r\n"
        "NET_3G_DIAL=*99#\r\nNET_3G_ENABLE=1\r\nNET_WIFI_SSID_00=\"Depot 1\"\r\nNET_WIFI_PASSWORD_00=depotpass\r\n"
        "NET_WIFI_APMODE_SSID=Truck\r\nNET_WIFI_APMODE_PASSWORD=apsecret9\r\nNUMBER_TO_CALL=112\r\n"
        "NET_WIFI_ENABLE=1\r\n");
    CDlgSetNetwork* p = m_page;
    // The quotes around "Depot 1" in the file are removed on load.
    QCOMPARE(p->m_edtSsid->text(), QStringLiteral("Depot 1"));
    QCOMPARE(p->m_edtWifiPassword->text(), QStringLiteral("depotpass"));
    QCOMPARE(p->m_edtApn->text(), QStringLiteral("internet.v6"));

    // A change typed on the page is written in place of the loaded value.
    TypeInto(p->m_edtUserId, QStringLiteral("fleet2"));

    QList<QByteArray> expected = {"NET_3G_ENABLE=1", "NET_3G_DIAL=*99#", "NET_3G_APN=internet.v6", "NET_3G_USER=fleet2",
                                  "NET_3G_PASS=mobile pw"};
    // Ten empty pairs, so only slots 0 and 9 carry values in the expected lines.
    QList<QPair<QByteArray, QByteArray>> networks(10);
    networks[0] = {"Depot 1", "depotpass"};
    networks[9] = {"Last", "lastpass9"};
    expected << WifiLines(networks, 0, "Truck", "apsecret9") << "NUMBER_TO_CALL=112"
             << "NUMBER_TO_ACCEPT=+4930111";
    QCOMPARE(m_fx.SavedSection("3G/LTE"), expected);

    // What was written reads back the same.
    m_fx.SaveAndReopen();
    // Saving, reopening and saving again must give the very same lines.
    QCOMPARE(m_fx.SavedSection("3G/LTE"), expected);
}

// Switching slots stores the edits into the slot being left and shows the stored values of the
// slot chosen. A slot never typed into, such as index 4, shows empty edits.
void TestPageNetwork::typingAcrossSlotsAndModes()
{
    CDlgSetNetwork* p = m_page;
    EnableNetwork();
    Choose(p->m_cboWifiSlot, 2);
    TypeInto(p->m_edtSsid, QStringLiteral("Depot"));
    TypeInto(p->m_edtWifiPassword, QStringLiteral("depotpass1"));
    Choose(p->m_cboWifiSlot, 4);
    QCOMPARE(p->m_edtSsid->text(), QString());
    TypeInto(p->m_edtSsid, QStringLiteral("Yard"));
    TypeInto(p->m_edtWifiPassword, QStringLiteral("yardpass22"));
    Choose(p->m_cboWifiSlot, 2);
    QCOMPARE(p->m_edtSsid->text(), QStringLiteral("Depot"));
    QCOMPARE(p->m_edtWifiPassword->text(), QStringLiteral("depotpass1"));

    // The access point has a network of its own; the station slot shown stays selected.
    Click(p->m_rdoApMode);
    QCOMPARE(p->m_edtSsid->text(), QString());
    TypeInto(p->m_edtSsid, QStringLiteral("Truck-AP"));
    TypeInto(p->m_edtWifiPassword, QStringLiteral("apsecret9"));
    Click(p->m_rdoStaMode);
    // Index 2 is shown as "3": going back to station mode restores the slot that was selected
    // before.
    QCOMPARE(p->m_cboWifiSlot->currentText(), QStringLiteral("3"));
    QCOMPARE(p->m_edtSsid->text(), QStringLiteral("Depot"));
    TypeInto(p->m_edtWifiPassword, QStringLiteral("depotpass2"));  // shown, not yet stored
    // Leaving station mode stores the shown password into slot 2. That is why the expected save
    // has "depotpass2", not "depotpass1".
    Click(p->m_rdoApMode);
    QCOMPARE(p->m_edtSsid->text(), QStringLiteral("Truck-AP"));
    QCOMPARE(p->m_edtWifiPassword->text(), QStringLiteral("apsecret9"));
    TypeInto(p->m_edtSsid, QStringLiteral("Truck-AP2"));  // saved from the edits

    QList<QPair<QByteArray, QByteArray>> networks(10);
    networks[2] = {"Depot", "depotpass2"};
    networks[4] = {"Yard", "yardpass22"};
    // The mode is 1 because the page ends in access-point mode. The AP SSID comes from the edits,
    // which were not yet stored into the credentials.
    const QList<QByteArray> wifi = WifiLines(networks, 1, "Truck-AP2", "apsecret9");
    // `mid(5, ...)` skips the five 3G keys that precede the Wi-Fi lines.
    QCOMPARE(m_fx.SavedSection("3G/LTE").mid(5, wifi.size()), wifi);
    // Every password typed is at least eight characters (10, 10, 9 and 10), so nothing blocks
    // Save.
    QVERIFY(m_fx.Dlg()->m_btnSave->isEnabled());
}

// Values typed into slots 5 and 3 are stored only on the page. The second Load clears them all,
// while the slot index selected before the Load stays selected.
void TestPageNetwork::loadReplacesEveryElementAndKeepsTheSlot()
{
    CDlgSetNetwork* p = m_page;
    m_fx.Load("[3G/LTE]\r\nNET_3G_ENABLE=1\r\nNET_WIFI_SSID_05=Six\r\nNET_WIFI_SSID_01=Two\r\n");
    Choose(p->m_cboWifiSlot, 5);
    TypeInto(p->m_edtSsid, QStringLiteral("typed"));
    Choose(p->m_cboWifiSlot, 3);
    TypeInto(p->m_edtSsid, QStringLiteral("typed too"));

    // The slot selected before stays shown; nothing typed survives.
    m_fx.Load("[3G/LTE]\r\nNET_3G_ENABLE=1\r\nNET_WIFI_SSID_03=Four\r\n");
    QCOMPARE(p->m_cboWifiSlot->currentText(), QStringLiteral("4"));
    // `m_nWifiSlot` is the zero-based index, which the combo shows one-based as "4".
    QCOMPARE(p->m_nWifiSlot, 3);
    QCOMPARE(p->m_edtSsid->text(), QStringLiteral("Four"));
    QCOMPARE(p->m_WifiCred[5].ssid, QString());
    QCOMPARE(p->m_WifiCred[1].ssid, QString());
    QCOMPARE(m_fx.SavedValue("3G/LTE", "NET_WIFI_SSID_05"), QByteArray(""));
}

void TestPageNetwork::modeLayout()
{
    CVarnelDlg* dlg = m_fx.Dlg();
    CDlgSetNetwork* p = m_page;
    // The page's own tab is made current, so its widgets get real geometry once the window is
    // shown.
    dlg->m_tab->setCurrentIndex(dlg->TopLevelPages().indexOf(p));
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    // Activating the group's layout first makes the geometry reflect the latest hide and show,
    // without waiting for the event loop.
    const auto rowY = [p](QWidget* w) {
        p->m_grpWifi->layout()->activate();
        return w->geometry().y();
    };
    const int stationSsidY = rowY(p->m_edtSsid);
    const int stationNoteY = rowY(p->m_lblLeast8Digits);

    // NET_WIFI_MODE=7 is read as access-point mode, which hides the slot row and lifts the rows
    // below it.
    m_fx.Load("[3G/LTE]\r\nNET_3G_ENABLE=1\r\nNET_WIFI_MODE=7\r\nNET_WIFI_SSID_00=Slot1\r\n"
              "NET_WIFI_PASSWORD_00=slot1pass\r\nNET_WIFI_APMODE_SSID=Truck\r\nNET_WIFI_APMODE_PASSWORD=appass99\r\n");
    QVERIFY(p->m_rdoApMode->isChecked());
    QVERIFY(!p->m_rdoStaMode->isChecked());
    QVERIFY(p->m_cboWifiSlot->isHidden() && p->m_lblWifiSlot->isHidden());
    QCOMPARE(p->m_nRowPos, -1);
    QVERIFY(rowY(p->m_edtSsid) < stationSsidY);
    QVERIFY(rowY(p->m_lblLeast8Digits) < stationNoteY);
    QCOMPARE(p->m_edtSsid->text(), QStringLiteral("Truck"));
    QVERIFY(p->IsApMode());

    // A click on the mode already shown moves nothing and keeps what is shown and stored.
    TypeInto(p->m_edtSsid, QStringLiteral("Truck2"));
    const int apSsidY = rowY(p->m_edtSsid);
    // Clicking the mode already checked must not store or reload anything. The typed "Truck2"
    // stays only in the edit, and slot 0 keeps "Slot1".
    Click(p->m_rdoApMode);
    QCOMPARE(p->m_nRowPos, -1);
    QCOMPARE(rowY(p->m_edtSsid), apSsidY);
    QCOMPARE(p->m_edtSsid->text(), QStringLiteral("Truck2"));
    QCOMPARE(p->m_WifiCred[0].ssid, QStringLiteral("Slot1"));

    // "STA Mode" stores the typed access point, shows the slot and moves the rows back down.
    Click(p->m_rdoStaMode);
    // Leaving access-point mode stores the edit into the access-point element, and saving then
    // writes mode 0 with the new SSID.
    QCOMPARE(p->m_WifiCred[CDlgSetNetwork::kApElement].ssid, QStringLiteral("Truck2"));
    QCOMPARE(p->m_edtSsid->text(), QStringLiteral("Slot1"));
    QVERIFY(!p->m_cboWifiSlot->isHidden());
    QCOMPARE(p->m_nRowPos, 1);
    QCOMPARE(rowY(p->m_edtSsid), stationSsidY);
    QCOMPARE(m_fx.SavedValue("3G/LTE", "NET_WIFI_MODE"), QByteArray("0"));
    QCOMPARE(m_fx.SavedValue("3G/LTE", "NET_WIFI_APMODE_SSID"), QByteArray("Truck2"));
    // Hidden again so that later tests start with a window that is not shown.
    dlg->hide();
}

// Each length is tried in both modes. Lengths 0 and 8 or more are allowed, while 1 to 7 block
// Save.
void TestPageNetwork::passwordLengthTyped_data()
{
    QTest::addColumn<bool>("apMode");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("allowed");
    for (bool ap : {false, true}) {
        const char* mode = ap ? "AP" : "STA";
        // clang-format off
        QTest::addRow("%s 0", mode) << ap << 0 << true;
        QTest::addRow("%s 1", mode) << ap << 1 << false;
        QTest::addRow("%s 7", mode) << ap << 7 << false;
        QTest::addRow("%s 8", mode) << ap << 8 << true;
        QTest::addRow("%s 20", mode) << ap << 20 << true;
        // clang-format on
    }
}

// A short Wi-Fi password disables Save and the slot list and shows a note naming the network. The
// named network is "AP 1" for the shown station slot, index 0, or "AP Mode" for the access point.
void TestPageNetwork::passwordLengthTyped()
{
    QFETCH(bool, apMode);
    QFETCH(int, length);
    QFETCH(bool, allowed);
    CDlgSetNetwork* p = m_page;
    QPushButton* save = m_fx.Dlg()->m_btnSave;
    EnableNetwork();
    if (apMode)
        Click(p->m_rdoApMode);
    // The edit is replaced by `length` copies of 'k', for example "kkkkkkk" in the 7 row.
    TypeInto(p->m_edtWifiPassword, QString(length, QLatin1Char('k')));
    QCOMPARE(save->isEnabled(), allowed);
    QCOMPARE(p->m_cboWifiSlot->isEnabled(), allowed);
    QCOMPARE(p->m_lblShortPassword->isHidden(), allowed);
    if (!allowed)
        QCOMPARE(p->m_lblShortPassword->text(), apMode ? QStringLiteral("AP Mode") : QStringLiteral("AP 1"));

    // An eighth character, or an empty field, lets Save go again.
    QTest::keyClicks(p->m_edtWifiPassword, QString(8, QLatin1Char('x')));
    // Eight more characters take any start length to at least 8: 7 becomes 15 and 0 becomes 8.
    QVERIFY(save->isEnabled());
    TypeInto(p->m_edtWifiPassword, QString());
    QVERIFY(save->isEnabled());
    QVERIFY(p->m_cboWifiSlot->isEnabled());
    // The mobile password has no such rule.
    TypeInto(p->m_edtMobilePassword, QStringLiteral("abc"));
    // Save stays enabled with a three-character mobile password, so the length rule covers only
    // the Wi-Fi passwords.
    QVERIFY(save->isEnabled());
}

// `named` lists every short password found: slots one-based in slot order, then "AP Mode", joined
// by ", ". The check runs even when the file turns the network off.
void TestPageNetwork::passwordLengthLoaded_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("named");
    // clang-format off
    QTest::newRow("shown slot 7") << QByteArray("NET_WIFI_PASSWORD_00=1234567\r\n") << false << "AP 1";
    QTest::newRow("shown slot 8") << QByteArray("NET_WIFI_PASSWORD_00=12345678\r\n") << true << "";
    QTest::newRow("shown slot 0") << QByteArray("NET_WIFI_PASSWORD_00=\r\n") << true << "";
    QTest::newRow("hidden slot 1") << QByteArray("NET_WIFI_PASSWORD_04=x\r\n") << false << "AP 5";
    QTest::newRow("access point, station shown") << QByteArray("NET_WIFI_APMODE_PASSWORD=short\r\n") << false << "AP Mode";
    QTest::newRow("access point shown 7") << QByteArray("NET_WIFI_MODE=1\r\nNET_WIFI_APMODE_PASSWORD=1234567\r\n") << false << "AP Mode";
    QTest::newRow("slot 10 shown in access-point mode") << QByteArray("NET_WIFI_MODE=1\r\nNET_WIFI_PASSWORD_09=1234567\r\n") << false << "AP 10";
    QTest::newRow("two of them") << QByteArray("NET_WIFI_PASSWORD_02=abc\r\nNET_WIFI_APMODE_PASSWORD=abc\r\n") << false << "AP 3, AP Mode";
    QTest::newRow("network off still checked") << QByteArray("NET_3G_ENABLE=0\r\nNET_WIFI_PASSWORD_00=abc\r\n") << false << "AP 1";
    // clang-format on
}

void TestPageNetwork::passwordLengthLoaded()
{
    QFETCH(QByteArray, keys);
    QFETCH(bool, allowed);
    QFETCH(QString, named);
    QPushButton* save = m_fx.Dlg()->m_btnSave;
    // The check runs on load, not only on typing: hidden slots and the access-point password count
    // too.
    m_fx.Load("[3G/LTE]\r\n" + keys);
    QCOMPARE(save->isEnabled(), allowed);
    QCOMPARE(m_page->m_lblShortPassword->isHidden(), allowed);
    // An allowed file leaves the note empty, as well as hidden.
    QCOMPARE(m_page->m_lblShortPassword->text(), named);
    // The short password is written as it is, should the file be saved by other means.
    QCOMPARE(SectionLines(m_fx.Saved(), "3G/LTE").size(), 30);

    // A file without short passwords lets Save go again.
    m_fx.Load("[3G/LTE]\r\nNET_WIFI_PASSWORD_00=longenough\r\n");
    // The next Load checks again from scratch, so a file with only long passwords frees Save.
    QVERIFY(save->isEnabled());
    QVERIFY(m_page->m_lblShortPassword->isHidden());
}

void TestPageNetwork::shortPasswordInAnotherSlotKeepsSaveDisabled()
{
    CDlgSetNetwork* p = m_page;
    QPushButton* save = m_fx.Dlg()->m_btnSave;
    EnableNetwork();
    // Seven characters: Save and the slot list are blocked.
    TypeInto(p->m_edtWifiPassword, QStringLiteral("1234567"));
    QVERIFY(!save->isEnabled());
    QVERIFY(!p->m_cboWifiSlot->isEnabled());

    // The modes stay reachable: the short password moves into its slot and still holds Save.
    Click(p->m_rdoApMode);
    // The access-point edits come up empty. The short station password stays in slot 0, and the
    // note keeps naming "AP 1".
    QCOMPARE(p->m_edtWifiPassword->text(), QString());
    QVERIFY(!save->isEnabled());
    QCOMPARE(p->m_lblShortPassword->text(), QStringLiteral("AP 1"));
    TypeInto(p->m_edtWifiPassword, QStringLiteral("apsecret9"));
    QVERIFY(!save->isEnabled());

    Click(p->m_rdoStaMode);
    QCOMPARE(p->m_edtWifiPassword->text(), QStringLiteral("1234567"));
    // The appended '8' makes "12345678", eight characters, which lifts every block.
    QTest::keyClick(p->m_edtWifiPassword, Qt::Key_8);
    QVERIFY(save->isEnabled());
    QVERIFY(p->m_cboWifiSlot->isEnabled());
    QVERIFY(p->m_lblShortPassword->isHidden());

    // Turning the network off and on again frees the slot list but not Save.
    TypeInto(p->m_edtWifiPassword, QStringLiteral("123"));
    Click(p->m_chkEnable);
    // Turning Enable off and on re-enables the slot list, but slot 0 still holds "123", so Save
    // stays off when slot 6 is chosen.
    Click(p->m_chkEnable);
    QVERIFY(p->m_cboWifiSlot->isEnabled());
    Choose(p->m_cboWifiSlot, 6);
    QVERIFY(!save->isEnabled());
    QCOMPARE(p->m_lblShortPassword->text(), QStringLiteral("AP 1"));
}

void TestPageNetwork::utf8SsidRoundTrip()
{
    const QByteArray slot = "Caf\xC3\xA9 \xC3\x9C"
                            "ber \xE6\x9D\xB1\xE4\xBA\xAC";   // "Café Über 東京"
    const QByteArray ap = "Truck \xF0\x9F\x9A\x9A \xD0\x96";  // a lorry emoji and "Ж"
    // Slot 0, slot 7 and the access point all get non-ASCII SSIDs in UTF-8. Loading must decode
    // each of them, and saving must write back the same bytes.
    m_fx.Load("[3G/LTE]\r\nNET_3G_ENABLE=1\r\nNET_WIFI_SSID_00=" + slot + "\r\nNET_WIFI_SSID_07=" + slot
              + "\r\nNET_WIFI_APMODE_SSID=" + ap + "\r\n");
    QCOMPARE(m_page->m_edtSsid->text(), QStringLiteral(u"Café Über 東京"));
    QCOMPARE(m_page->m_WifiCred[CDlgSetNetwork::kApElement].ssid, QStringLiteral(u"Truck 🚚 Ж"));
    QCOMPARE(m_fx.SavedValue("3G/LTE", "NET_WIFI_SSID_00"), slot);
    QCOMPARE(m_fx.SavedValue("3G/LTE", "NET_WIFI_SSID_07"), slot);
    QCOMPARE(m_fx.SavedValue("3G/LTE", "NET_WIFI_APMODE_SSID"), ap);

    // Typed non-ASCII text is written as UTF-8 too.
    Choose(m_page->m_cboWifiSlot, 1);
    Type(m_page->m_edtSsid, QStringLiteral(u"Ölhafen"));
    // "Ö" is the two bytes C3 96 in UTF-8, followed by the ASCII rest.
    QCOMPARE(m_fx.SavedValue("3G/LTE", "NET_WIFI_SSID_01"), QByteArray("\xC3\x96lhafen"));
    // After a save and reopen, both the typed slot 1 and the loaded slot 7 decode the same again.
    m_fx.SaveAndReopen();
    QCOMPARE(m_page->m_WifiCred[1].ssid, QStringLiteral(u"Ölhafen"));
    QCOMPARE(m_page->m_WifiCred[7].ssid, QStringLiteral(u"Café Über 東京"));

    // An SSID that begins with U+FEFF keeps it, on the page and in the file.
    const QByteArray marked = "\xEF\xBB\xBFYard";
    m_fx.Load("[3G/LTE]\r\nNET_3G_ENABLE=1\r\nNET_WIFI_SSID_03=" + marked + "\r\nNET_WIFI_APMODE_SSID=" + marked
              + "\r\n");
    // The leading U+FEFF is kept in both a slot and the access-point element, and it is written
    // back byte for byte.
    QCOMPARE(m_page->m_WifiCred[3].ssid, QStringLiteral(u"\uFEFFYard"));
    QCOMPARE(m_page->m_WifiCred[CDlgSetNetwork::kApElement].ssid, QStringLiteral(u"\uFEFFYard"));
    QCOMPARE(m_fx.SavedValue("3G/LTE", "NET_WIFI_SSID_03"), marked);
    QCOMPARE(m_fx.SavedValue("3G/LTE", "NET_WIFI_APMODE_SSID"), marked);
}

void TestPageNetwork::longSsidIsCutByTheRead()
{
    // 130 bytes go in, and both the shown slot 0 and the saved access-point SSID come back cut to
    // 127.
    const QByteArray ssid(130, 'n');
    m_fx.Load("[3G/LTE]\r\nNET_WIFI_SSID_00=" + ssid + "\r\nNET_WIFI_APMODE_SSID=" + ssid + "\r\n");
    QCOMPARE(m_page->m_edtSsid->text().size(), 127);
    QCOMPARE(m_fx.SavedValue("3G/LTE", "NET_WIFI_APMODE_SSID"), QByteArray(127, 'n'));
}

// The recorder's Wi-Fi takes an SSID of at most 32 bytes of UTF-8 and a WPA password of at most 63
// characters: typing and pasting stop there, never inside a character. Values a file brings stay whole.
void TestPageNetwork::wifiEditsHoldWhatTheRecorderTakes()
{
    CDlgSetNetwork* p = m_page;
    EnableNetwork();
    QClipboard* clipboard = QApplication::clipboard();

    // 30 bytes; a three-byte character does not fit, a two-byte one does, then nothing more.
    TypeInto(p->m_edtSsid, QString(30, QLatin1Char('a')));
    Type(p->m_edtSsid, QStringLiteral(u"가éb"));
    QCOMPARE(p->m_edtSsid->text(), QString(30, QLatin1Char('a')) + QStringLiteral(u"é"));
    QCOMPARE(p->m_edtSsid->text().toUtf8().size(), 32);
    // So does what an input method commits.
    TypeInto(p->m_edtSsid, QString(28, QLatin1Char('a')));
    // 28 bytes plus "가" (3) makes 31, and "나" would make 34. The input method's commit is
    // therefore cut after its first character, like typing.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral(u"가나"));
    QCoreApplication::sendEvent(p->m_edtSsid, &commit);
    QCOMPARE(p->m_edtSsid->text(), QString(28, QLatin1Char('a')) + QStringLiteral(u"가"));

    // Pasted: as many whole characters as fit (four bytes each), in place of the selection.
    p->m_edtSsid->selectAll();
    // Nine four-byte characters are 36 bytes. Eight fit exactly into 32, so the ninth is dropped,
    // and the pasted text replaces the selection.
    clipboard->setText(QStringLiteral(u"🚚").repeated(9));
    QTest::keyClick(p->m_edtSsid, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(p->m_edtSsid->text(), QStringLiteral(u"🚚").repeated(8));
    p->m_edtSsid->selectAll();
    // Counting bytes: 東京 (6), " Depot " (13), 東京 (19), " Depot " (26), "X" (27), 東 (30). Adding 京
    // would make 33, so the paste stops before it. Shift+Insert takes the same path as Ctrl+V.
    clipboard->setText(QStringLiteral(u"東京 Depot 東京 Depot X東京"));
    QTest::keyClick(p->m_edtSsid, Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(p->m_edtSsid->text(), QStringLiteral(u"東京 Depot 東京 Depot X東"));
    QCOMPARE(m_fx.SavedValue("3G/LTE", "NET_WIFI_SSID_00"), QStringLiteral(u"東京 Depot 東京 Depot X東").toUtf8());

    // The password: 63 characters typed or pasted.
    TypeInto(p->m_edtWifiPassword, QString(70, QLatin1Char('p')));
    // Seventy characters typed, of which only the first 63 are kept; a paste of 100 is cut the
    // same way.
    QCOMPARE(p->m_edtWifiPassword->text(), QString(63, QLatin1Char('p')));
    p->m_edtWifiPassword->selectAll();
    clipboard->setText(QString(100, QLatin1Char('q')));
    QTest::keyClick(p->m_edtWifiPassword, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(p->m_edtWifiPassword->text(), QString(63, QLatin1Char('q')));

    // Longer values from a file are shown and saved as they are.
    const QByteArray ssid(40, 's');
    const QByteArray password(70, 'w');
    // A 40-byte SSID and a 70-character password from a file pass the edit limits unchanged.
    m_fx.Load("[3G/LTE]\r\nNET_3G_ENABLE=1\r\nNET_WIFI_SSID_00=" + ssid + "\r\nNET_WIFI_PASSWORD_00=" + password
              + "\r\n");
    QCOMPARE(p->m_edtSsid->text(), QString::fromLatin1(ssid));
    QCOMPARE(p->m_edtWifiPassword->text(), QString::fromLatin1(password));
    QCOMPARE(m_fx.SavedValue("3G/LTE", "NET_WIFI_SSID_00"), ssid);
    QCOMPARE(m_fx.SavedValue("3G/LTE", "NET_WIFI_PASSWORD_00"), password);
}

void TestPageNetwork::numberEditsTakeAsciiDigitsAndPlus()
{
    CDlgSetNetwork* p = m_page;
    EnableNetwork();
    Choose(m_fx.Dlg()->m_pageSystem.m_pageService.m_cboButtonFunc, 0);  // an emergency-call button
    for (CKvEdit* number : {p->m_edtCallNumber, p->m_edtAcceptNumber}) {
        // Arabic-Indic and full-width digits would reach the file as '?'.
        TypeInto(number, QStringLiteral(u"+49 (30) 12-3\u0663\uFF14a#"));
        // Spaces, brackets, the dash, the letter, '#' and both non-ASCII digits are dropped, which
        // leaves the ASCII digits and '+'.
        QCOMPARE(number->text(), QStringLiteral("+4930123"));
        QApplication::clipboard()->setText(QStringLiteral(u"\u0661\u0662+7 9"));
        QTest::keyClick(number, Qt::Key_Insert, Qt::ShiftModifier);
        // The pasted text is filtered the same way, so only "+79" is appended at the cursor,
        // giving 11 characters.
        QCOMPARE(number->text(), QStringLiteral("+4930123+79"));
        // At most 31 characters typed.
        QTest::keyClicks(number, QString(40, QLatin1Char('5')));
        // Forty '5's are typed after the 11 characters, and only 20 are taken, up to the
        // 31-character cap.
        QCOMPARE(number->text().size(), 31);
    }
    // The saved value equals the Latin-1 bytes of the edit, which is plain ASCII after the filter.
    QCOMPARE(m_fx.SavedValue("3G/LTE", "NUMBER_TO_CALL"), p->m_edtCallNumber->text().toLatin1());
}

void TestPageNetwork::enableGatesPageAndServerUpload()
{
    CDlgSetNetwork* p = m_page;
    CDlgSetVXL5NewMain& server = m_fx.Dlg()->m_pageVXL5.m_pageMain;
    CDlgSetVXL5NewTrigger& trigger = m_fx.Dlg()->m_pageVXL5.m_pageTrigger;
    const QList<QWidget*> gated = {p->m_edtDialNo,         p->m_edtApn,          p->m_edtUserId,
                                   p->m_edtMobilePassword, p->m_rdoStaMode,      p->m_rdoApMode,
                                   p->m_edtSsid,           p->m_edtWifiPassword, p->m_cboWifiSlot};
    // The box starts unchecked after init, so the three clicks turn the network on, off and on
    // again. Each state must reach the page's own controls, the server-upload pages and both saved
    // keys.
    for (bool on : {true, false, true}) {
        Click(p->m_chkEnable);
        QCOMPARE(p->m_chkEnable->isChecked(), on);
        for (QWidget* w : gated)
            QCOMPARE(w->isEnabled(), on);
        QCOMPARE(server.IsNetEnabled(), on);
        QCOMPARE(server.m_chkEnable->isEnabled(), on);
        QCOMPARE(server.m_edtDomain->isEnabled(), on);
        QCOMPARE(trigger.m_chkGSensor->isEnabled(), on);
        QCOMPARE(m_fx.SavedValue("3G/LTE", "NET_3G_ENABLE"), QByteArray(on ? "1" : "0"));
        QCOMPARE(m_fx.SavedValue("VXL5", "NET_ENABLE"), QByteArray(on ? "1" : "0"));
    }
    // The Enable of a file reaches the server pages when it loads.
    m_fx.Load("[3G/LTE]\r\nNET_3G_ENABLE=0\r\n");
    QVERIFY(!server.IsNetEnabled());
    QVERIFY(!trigger.m_chkPanic->isEnabled());
}

// The call numbers are enabled only while the network is on and either of the two button functions
// is 0.
void TestPageNetwork::voiceCallFollowsButtonFunctions()
{
    // The numbers serve the "Emergency Call" button function (0): with both buttons on "Panic Button" (1)
    // nothing can place a call.
    m_fx.Load("[DEVICE]\r\nBT_PANIC_DEVICE=1\r\nBT_BUTTON_FUNC=1\r\nEMERGENCY_BUTTON_FUNC=1\r\n"
              "[3G/LTE]\r\nNET_3G_ENABLE=1\r\nNUMBER_TO_CALL=112\r\n");
    CDlgSetNetwork* p = m_page;
    CDlgSetSystemService& service = m_fx.Dlg()->m_pageSystem.m_pageService;
    QVERIFY(!p->m_edtCallNumber->isEnabled());
    QVERIFY(!p->m_edtAcceptNumber->isEnabled());
    // One button set to 0 is enough to enable the numbers.
    Choose(service.m_cboButtonFunc, 0);
    QVERIFY(p->m_edtCallNumber->isEnabled() && p->m_edtAcceptNumber->isEnabled());
    Choose(service.m_cboButtonFunc, 1);
    QVERIFY(!p->m_edtCallNumber->isEnabled());
    // The Bluetooth button alone also enables the numbers.
    Choose(service.m_cboBtButtonFunc, 0);
    QVERIFY(p->m_edtCallNumber->isEnabled() && p->m_edtAcceptNumber->isEnabled());

    // Enable off: the service page forces its button functions, and the numbers go with the network.
    Click(p->m_chkEnable);
    // With Enable off, both button functions are forced to 1 and their combo is disabled.
    QVERIFY(!p->m_edtCallNumber->isEnabled() && !p->m_edtAcceptNumber->isEnabled());
    QVERIFY(!service.m_cboButtonFunc->isEnabled());
    QCOMPARE(service.ButtonFunction(0), 1);
    QCOMPARE(service.ButtonFunction(1), 1);
    Click(p->m_chkEnable);
    QVERIFY(service.m_cboButtonFunc->isEnabled());
    // Enable on again frees the combo but keeps the forced 1. The numbers stay off until a
    // function is set to 0 again, and the stored number "112" is kept throughout.
    QVERIFY(!p->m_edtCallNumber->isEnabled());
    Choose(service.m_cboButtonFunc, 0);
    QVERIFY(p->m_edtCallNumber->isEnabled());
    QCOMPARE(m_fx.SavedValue("3G/LTE", "NUMBER_TO_CALL"), QByteArray("112"));

    // A file whose button is an emergency button opens with the numbers enabled.
    m_fx.Load("[DEVICE]\r\nEMERGENCY_BUTTON_FUNC=0\r\n[3G/LTE]\r\nNET_3G_ENABLE=1\r\n");
    // A file that sets EMERGENCY_BUTTON_FUNC=0 enables the numbers as soon as it loads.
    QVERIFY(p->m_edtCallNumber->isEnabled() && p->m_edtAcceptNumber->isEnabled());
}

void TestPageNetwork::languageTexts()
{
    // Restart rebuilds the main window with a language file whose [NETWORK] keys replace the
    // page's texts.
    QVERIFY(m_fx.Restart(0, "[NETWORK]\r\nENABLE=Activer\r\nSTAMODE=Mode STA\r\nAPMODE=Mode PA\r\nAP=PA\r\n"
                            "LEAST8DIGITS=Huit au moins.\r\nVOICECALL=Appel\r\nCALLNUMBER=Appelant\r\n"));
    // The old page was destroyed with the old window, so the pointer is taken again.
    m_page = &m_fx.Dlg()->m_pageNetwork;
    QCOMPARE(m_page->m_chkEnable->text(), QStringLiteral("Activer"));
    QCOMPARE(m_page->m_rdoStaMode->text(), QStringLiteral("Mode STA"));
    QCOMPARE(m_page->m_lblLeast8Digits->text(), QStringLiteral("Huit au moins."));
    QCOMPARE(m_page->m_grpVoiceCall->title(), QStringLiteral("Appel"));
    QCOMPARE(m_page->m_lblCallNumber->text(), QStringLiteral("Appelant"));
    // A label the file does not translate keeps its English text, and the 3G/LTE group title is
    // not translated at all.
    QCOMPARE(m_page->m_lblAcceptNumber->text(), QStringLiteral("Receive Number"));
    QCOMPARE(m_page->m_grp3gLte->title(), QStringLiteral("3G/LTE"));
    // The short-password note names the networks with the page's own texts.
    m_fx.Load("[3G/LTE]\r\nNET_WIFI_PASSWORD_01=abc\r\nNET_WIFI_APMODE_PASSWORD=abc\r\n");
    // The note is built from the translated texts: slot index 1 becomes "PA 2", and the access
    // point becomes "Mode PA".
    QCOMPARE(m_page->m_lblShortPassword->text(), QStringLiteral("PA 2, Mode PA"));
}

// The three pages are built on their own, outside any main window. Each call must return without a
// failure, and the queries report the network off and station mode.
void TestPageNetwork::callsBeforeTheCalleeIsBuilt()
{
    // Pages of earlier tabs are built first and may already call these.
    CDlgSetNetwork network;
    CDlgSetVXL5NewMain main;
    CDlgSetVXL5NewTrigger trigger;
    network.UpdateVoiceCall();
    QVERIFY(!network.IsNetworkEnabled());
    QVERIFY(!network.IsApMode());
    main.SetNetEnable(true);
    main.UpdateControls();
    // Even after SetNetEnable(true), a main page with no window around it reports the network off.
    QVERIFY(!main.IsNetEnabled());
    trigger.UpdateControls();
}

// A library is judged once only in access-point mode with a non-empty password and a library that
// has the function. "nodigitshere" is refused by the fake filter, and the other password is
// accepted.
void TestPageNetwork::saveCommandAccessPointStep_data()
{
    QTest::addColumn<QString>("library");  // "", FAKE_FILTER_LIB or FAKE_FILTER_BARE_LIB
    QTest::addColumn<bool>("apMode");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("calls");
    const QString judging = QStringLiteral(FAKE_FILTER_LIB);
    const QString bare = QStringLiteral(FAKE_FILTER_BARE_LIB);
    // clang-format off
    QTest::newRow("no library") << QString() << true << "nodigitshere" << false << 0;
    QTest::newRow("refused") << judging << true << "nodigitshere" << true << 1;
    QTest::newRow("accepted") << judging << true << QString::fromUtf8("s\xC3\xBCper-9-pass") << false << 1;
    QTest::newRow("empty password not judged") << judging << true << "" << false << 0;
    QTest::newRow("station mode not judged") << judging << false << "nodigitshere" << false << 0;
    QTest::newRow("library without the function") << bare << true << "nodigitshere" << false << 0;
    // clang-format on
}

// The hooks record every message box (answered OK) and every modal dialog (rejected). A refusal
// shows the access-point box and stops before the media dialog; otherwise the save reaches media
// selection and ends there.
void TestPageNetwork::saveCommandAccessPointStep()
{
    QFETCH(QString, library);
    QFETCH(bool, apMode);
    QFETCH(QString, password);
    QFETCH(bool, refused);
    QFETCH(int, calls);
    CVarnelDlg* dlg = m_fx.Dlg();
    FakeFilterRecord* record = nullptr;
    // An empty library name loads nothing, so `record` stays null and the checks on the library's
    // record are skipped.
    if (!library.isEmpty()) {
        record = UseFilterLibrary(library);
        QVERIFY(record);
    }
    QStringList boxes;
    QStringList dialogs;
    ui::SetMessageBoxHook([&boxes](const QString& text, const QString&, int) {
        boxes << text;
        return int(ui::IDOK);
    });
    ui::SetModalHook([&dialogs](QDialog& dialog) {
        dialogs << QString::fromLatin1(dialog.metaObject()->className());
        return int(QDialog::Rejected);  // no target chosen: the save ends there
    });

    // The old access-point pair must survive a station-mode save untouched, as checked after the
    // click.
    m_fx.Load("[3G/LTE]\r\nNET_3G_ENABLE=1\r\nNET_WIFI_APMODE_SSID=Old\r\nNET_WIFI_APMODE_PASSWORD=oldpass1\r\n");
    CDlgSetNetwork* p = m_page;
    if (apMode)
        Click(p->m_rdoApMode);
    // In station mode these go into slot 0, and in access-point mode into the access-point pair.
    // Either password is 0 or 12 characters, so Save is enabled.
    TypeInto(p->m_edtSsid, QStringLiteral("Truck-AP"));
    TypeInto(p->m_edtWifiPassword, password);
    QVERIFY(dlg->m_btnSave->isEnabled());
    Click(dlg->m_btnSave);

    const QString apBox = QStringLiteral("AP Mode Password : Enter a complex password.");
    QCOMPARE(boxes.contains(apBox), refused);
    QCOMPARE(dialogs.contains(QStringLiteral("CDlgSelectMedia")), !refused);
    // The password is never shown in a box.
    for (const QString& box : boxes)
        QVERIFY(password.isEmpty() || !box.contains(password));
    // In access-point mode the edits became the access-point pair, refused or not.
    const CDlgSetNetwork::WifiCredential& ap = p->m_WifiCred[CDlgSetNetwork::kApElement];
    // Only access-point mode stores the edits into the access-point element, whether the filter
    // refuses the password or not.
    QCOMPARE(ap.ssid, apMode ? QStringLiteral("Truck-AP") : QStringLiteral("Old"));
    QCOMPARE(ap.password, apMode ? password : QStringLiteral("oldpass1"));
    if (record) {
        QCOMPARE(record->calls, calls);
        if (calls > 0) {
            QVERIFY(record->namesNull);
            QCOMPARE(int(record->setOperation), 0);
            // The length is in bytes of UTF-16: "nodigitshere" has 12 characters, so 24 is
            // expected.
            QCOMPARE(int(record->length), int(password.size() * 2));
            QCOMPARE(int(record->maximumLength), 256);
            // The buffer really is that size: the password, then nothing but zeros.
            const QString buffer = QString::fromUtf16(record->password, record->maximumLength / 2);
            QCOMPARE(buffer, password + QString(128 - password.size(), QChar(0)));
        }
    }
    // A library without the function is turned off, so later saves skip the filter step.
    if (library == QStringLiteral(FAKE_FILTER_BARE_LIB))
        QCOMPARE(dlg->m_bPasswordFilter, 0);
}

// QTEST_MAIN creates the application and runs every private slot of the class in declaration
// order, with init and cleanup around each one.
QTEST_MAIN(TestPageNetwork)
#include "tst_pagenetwork.moc"
