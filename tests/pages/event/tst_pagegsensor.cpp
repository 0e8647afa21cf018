// The G-sensor page in the real main window: defaults, the keys a save writes and the values it replaces,
// the overall level with its simple-mode bit, and the enabling rules of the two sensitivity modes.

#include "pages/PageFixture.h"

#include "XKeys.h"
#include "app/KvEdit.h"
#include "pages/event/DlgSetEvent.h"
#include "pages/event/DlgSetEventGSensor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

using namespace pagetest;

namespace {

// The G-sensor page's lines of a save with nothing changed from the defaults.
const QList<QByteArray> kDefaultLines = {
    "GSENSOR_RECCH=1",
    "GSENSOR_MASKCH=0",
    "GSENSOR_SOUND=0",
    "GSENSOR_AUDIO_MASKCH=0",
    "GSCUSTOM=1",
    "ACCSEN=11",
    "ACCSENX=5",
    "ACCSENY=5",
    "ACCSENZ=5",
    "GS_HIGHIMPACT_ONLY=0",
    "GSSPEED=1",
    "Z_AXIS_USE=0",
    "THRESHOLD_X=950",
    "HZ_X=3",
    "THRESHOLD_Y=950",
    "HZ_Y=3",
    "THRESHOLD_Z=2000",
    "HZ_Z=20",
    "HARSHACCBRK_THRESHOLD_X=450",
    "HARSHACCBRK_HZ_X=10",
    "HARSHTURN_THRESHOLD_Y=350",
    "HARSHTURN_HZ_Y=15",
    "GSENSOR_T_ECALL_X=3900",
    "GSENSOR_T_ECALL_Y=3900",
    "GSENSOR_T_ECALL_Z=3900",
};

}  // namespace

// Each slot gets a fresh main window from init, which cleanup stops; m_page points into that
// window's event page, and EditOf maps a saved key to the edit that holds it.
class TestPageGSensor : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void defaultsWithoutEventSection();
    void saveWritesEveryKeyInOrder();
    void editingKeysOfAnXServer_data();
    void editingKeysOfAnXServer();
    void replacedOnSave_data();
    void replacedOnSave();
    void overallLevel_data();
    void overallLevel();
    void modeRules_data();
    void modeRules();
    void zAxisInEitherMode();
    void simpleModeCopiesTheOverallLevel();
    void radiosStayAPair();
    void languageTexts();

private:
    // The edit that saves `key`.
    CKvEdit* EditOf(const QByteArray& key) const;

    MainWindowFixture m_fx;
    // Valid only between init and cleanup; languageTexts restarts the fixture and looks the page
    // up again.
    CDlgSetEventGSensor* m_page = nullptr;
};

void TestPageGSensor::init()
{
    QVERIFY(m_fx.Start());
    m_page = &m_fx.Dlg()->m_pageEvent.m_pageGSensor;
}

void TestPageGSensor::cleanup()
{
    m_page = nullptr;
    m_fx.Stop();
}

// The table is built anew on each call; a key not in it gives a null pointer, which replacedOnSave
// checks before using the edit.
CKvEdit* TestPageGSensor::EditOf(const QByteArray& key) const
{
    CDlgSetEventGSensor* p = m_page;
    const QHash<QByteArray, CKvEdit*> edits = {
        {"THRESHOLD_X", p->m_edtThreshold[0]},
        {"THRESHOLD_Y", p->m_edtThreshold[1]},
        {"THRESHOLD_Z", p->m_edtThreshold[2]},
        {"HZ_X", p->m_edtHz[0]},
        {"HZ_Y", p->m_edtHz[1]},
        {"HZ_Z", p->m_edtHz[2]},
        {"HARSHACCBRK_THRESHOLD_X", p->m_edtHarshAccBrkThreshold},
        {"HARSHACCBRK_HZ_X", p->m_edtHarshAccBrkHz},
        {"HARSHTURN_THRESHOLD_Y", p->m_edtHarshTurnThreshold},
        {"HARSHTURN_HZ_Y", p->m_edtHarshTurnHz},
        {"GSENSOR_T_ECALL_X", p->m_edtECall[0]},
        {"GSENSOR_T_ECALL_Y", p->m_edtECall[1]},
        {"GSENSOR_T_ECALL_Z", p->m_edtECall[2]},
    };
    return edits.value(key);
}

void TestPageGSensor::defaultsWithoutEventSection()
{
    // A file full of non-default values, loaded under its own name, is replaced by one with no
    // EVENT section; every check below shows the page back at its defaults.
    m_fx.Load("[EVENT]\r\nGSENSOR_RECCH=2\r\nGSENSOR_MASKCH=3\r\nGSENSOR_SOUND=1\r\nGSENSOR_AUDIO_MASKCH=255\r\n"
              "ACCSEN=4\r\nACCSENX=1\r\nGSSPEED=0\r\nGSCUSTOM=0\r\nZ_AXIS_USE=1\r\nGS_HIGHIMPACT_ONLY=1\r\n"
              "THRESHOLD_X=1\r\nHZ_Z=2\r\nGSENSOR_T_ECALL_Y=12\r\n",
              QStringLiteral("before.ini"));
    m_fx.Load(";Configuration Tool\r\n[DEVICE]\r\nCH1_ENABLE=1\r\n");

    CDlgSetEventGSensor* p = m_page;
    const EventChannelRow& row = p->m_rowEvent;
    QVERIFY(row.m_chkRecCh[0]->isChecked());
    QVERIFY(!row.m_chkRecCh[1]->isChecked());
    QVERIFY(!row.m_chkMaskCh[0]->isChecked());
    QVERIFY(!row.m_chkMaskCh[1]->isChecked());
    QVERIFY(!row.m_chkSound->isChecked());
    QVERIFY(!row.m_chkMaskAudio->isChecked());
    // The default ACCSEN=11 is odd, so simple mode is set, and 11 / 2 = 5 gives the level shown.
    QVERIFY(p->m_chkSimpleMode->isChecked());
    QCOMPARE(p->m_cboSensitivity->currentText(), QStringLiteral("5"));
    for (QComboBox* list : {p->m_cboImpact, p->m_cboAccBrk, p->m_cboTurn})
        QCOMPARE(list->currentText(), QStringLiteral("5"));
    QVERIFY(p->m_chkAutoAdjust->isChecked());
    QVERIFY(p->m_radCustom->isChecked());
    QVERIFY(!p->m_radPreset->isChecked());
    QVERIFY(!p->m_chkZAxis->isChecked());
    QVERIFY(!p->m_chkHighImpactOnly->isChecked());
    const QStringList thresholds{"950", "950", "2000"};
    const QStringList hz{"3", "3", "20"};
    for (int axis = 0; axis < 3; ++axis) {
        QCOMPARE(p->m_edtThreshold[axis]->text(), thresholds[axis]);
        QCOMPARE(p->m_edtHz[axis]->text(), hz[axis]);
        QCOMPARE(p->m_edtECall[axis]->text(), QStringLiteral("3900"));
    }
    QCOMPARE(p->m_edtHarshAccBrkThreshold->text(), QStringLiteral("450"));
    QCOMPARE(p->m_edtHarshAccBrkHz->text(), QStringLiteral("10"));
    QCOMPARE(p->m_edtHarshTurnThreshold->text(), QStringLiteral("350"));
    QCOMPARE(p->m_edtHarshTurnHz->text(), QStringLiteral("15"));

    // The default record mode, "Continuous", records no events.
    QVERIFY(!row.m_chkRecCh[0]->isEnabled());
    QVERIFY(!row.m_chkRecCh[1]->isEnabled());

    for (QComboBox* list : {p->m_cboSensitivity, p->m_cboImpact, p->m_cboAccBrk, p->m_cboTurn})
        QCOMPARE(Items(list), (QStringList{"1 (Low)", "2", "3", "4", "5", "6", "7", "8", "9 (High)"}));
    for (int axis = 0; axis < 3; ++axis) {
        // LimitText bounds how many characters each edit takes: four for the thresholds and ECall
        // times, two for the Hz values.
        QCOMPARE(p->m_edtThreshold[axis]->LimitText(), 4);
        QCOMPARE(p->m_edtHz[axis]->LimitText(), 2);
        QCOMPARE(p->m_edtECall[axis]->LimitText(), 4);
    }

    // Only the first kDefaultLines.size() lines are compared, because the keys of other pages
    // follow them in EVENT.
    QCOMPARE(m_fx.SavedSection("EVENT").mid(0, kDefaultLines.size()), kDefaultLines);
}

void TestPageGSensor::editingKeysOfAnXServer_data()
{
    QTest::addColumn<QString>("keys");  // played with the texts an X server gives (XKeys.h)
    QTest::addColumn<QByteArray>("saved");
    // clang-format off
    QTest::newRow("select all, type") << "^A 1500" << QByteArray("1500");
    QTest::newRow("Delete, type") << "Home Del Del Del 1200" << QByteArray("1200");
    // End and two Backspaces leave 9 of 950, and the typed 80 makes 980.
    QTest::newRow("Backspace, type") << "End BS BS 80" << QByteArray("980");
    // Selecting all and cutting puts 950 on the clipboard and empties the edit; the typed 7 is
    // then selected and replaced by the pasted 950.
    QTest::newRow("cut, paste back") << "^A ^X 7 ^A ^V" << QByteArray("950");
    // clang-format on
}

// Threshold X (950 by default, four characters at most) edited with the keys a user presses on an X display.
void TestPageGSensor::editingKeysOfAnXServer()
{
    QFETCH(QString, keys);
    QFETCH(QByteArray, saved);
    CKvEdit* edit = m_page->m_edtThreshold[0];
    QCOMPARE(edit->text(), QStringLiteral("950"));
    xkeys::Play(edit, keys);
    QCOMPARE(m_fx.SavedValue("EVENT", "THRESHOLD_X"), saved);
}

void TestPageGSensor::saveWritesEveryKeyInOrder()
{
    // RECORDTYPE=2 enables the record checks; GSCUSTOM=0 is undone by the click on Custom, which
    // comes before the typing that needs the custom edits enabled.
    m_fx.Load("[RECORD]\r\nRECORDTYPE=2\r\n[EVENT]\r\nGSCUSTOM=0\r\nACCSEN=6\r\nACCSENX=2\r\nACCSENY=9\r\n"
              "ACCSENZ=1\r\nTHRESHOLD_X=0950\r\nGSENSOR_T_ECALL_Z=0042\r\n");
    CDlgSetEventGSensor* p = m_page;
    const EventChannelRow& row = p->m_rowEvent;
    QCOMPARE(p->m_edtThreshold[0]->text(), QStringLiteral("950"));  // read as a number
    QCOMPARE(p->m_edtECall[2]->text(), QStringLiteral("0042"));     // read as text

    // The defaults record CH1 only, so these two clicks leave CH2 alone, RECCH=2; the mask, sound
    // and audio clicks give MASKCH=2, SOUND=1 and 255.
    Click(row.m_chkRecCh[0]);
    Click(row.m_chkRecCh[1]);
    Click(row.m_chkMaskCh[1]);
    Click(row.m_chkSound);
    Click(row.m_chkMaskAudio);
    // Auto Adjust is checked by default, so this click clears it and the save writes GSSPEED=0.
    Click(p->m_chkAutoAdjust);
    // The impact list saves ACCSENX, so it reads 4 below, while ACCSENY and ACCSENZ keep their
    // loaded 9 and 1.
    Choose(p->m_cboImpact, 4);
    // Z axis and Custom are both set before the typing, because the Z threshold and Hz edits need
    // both to be enabled.
    Click(p->m_chkZAxis);
    Click(p->m_radCustom);
    Click(p->m_chkHighImpactOnly);
    TypeInto(p->m_edtThreshold[1], QStringLiteral("1200"));
    TypeInto(p->m_edtHz[2], QStringLiteral("7"));
    TypeInto(p->m_edtECall[0], QStringLiteral("x1y2"));        // digits only
    // The first four characters, 1234, stay within 4000 and are written as they are.
    TypeInto(p->m_edtThreshold[2], QStringLiteral("123456"));  // at most 4 characters

    const QList<QByteArray> expected = {
        "GSENSOR_RECCH=2",
        "GSENSOR_MASKCH=2",
        "GSENSOR_SOUND=1",
        "GSENSOR_AUDIO_MASKCH=255",
        "GSCUSTOM=1",
        "ACCSEN=6",
        "ACCSENX=4",
        "ACCSENY=9",
        "ACCSENZ=1",
        "GS_HIGHIMPACT_ONLY=1",
        "GSSPEED=0",
        "Z_AXIS_USE=1",
        "THRESHOLD_X=950",
        "HZ_X=3",
        "THRESHOLD_Y=1200",
        "HZ_Y=3",
        "THRESHOLD_Z=1234",
        "HZ_Z=7",
        "HARSHACCBRK_THRESHOLD_X=450",
        "HARSHACCBRK_HZ_X=10",
        "HARSHTURN_THRESHOLD_Y=350",
        "HARSHTURN_HZ_Y=15",
        "GSENSOR_T_ECALL_X=12",
        "GSENSOR_T_ECALL_Y=3900",
        "GSENSOR_T_ECALL_Z=0042",
    };
    QCOMPARE(m_fx.SavedSection("EVENT").mid(0, expected.size()), expected);

    // The saved file opens to the same page.
    m_fx.SaveAndReopen();
    QVERIFY(p->m_radCustom->isChecked());
    QCOMPARE(p->m_cboImpact->currentText(), QStringLiteral("4"));
    QCOMPARE(m_fx.SavedSection("EVENT").mid(0, expected.size()), expected);
}

void TestPageGSensor::replacedOnSave_data()
{
    QTest::addColumn<QByteArray>("stored");  // lines of [EVENT] loaded first
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("typed");  // null: the loaded value
    QTest::addColumn<QByteArray>("written");

    // clang-format off
    QTest::newRow("X 4000 kept") << QByteArray("THRESHOLD_X=4000") << QByteArray("THRESHOLD_X") << QString() << QByteArray("4000");
    // X and Y thresholds above 4000, stored or typed, are written as 600; exactly 4000 is kept.
    QTest::newRow("X 4500") << QByteArray("THRESHOLD_X=4500") << QByteArray("THRESHOLD_X") << QString() << QByteArray("600");
    QTest::newRow("X 4001 typed") << QByteArray() << QByteArray("THRESHOLD_X") << "4001" << QByteArray("600");
    QTest::newRow("Y 4500") << QByteArray("THRESHOLD_Y=4500") << QByteArray("THRESHOLD_Y") << QString() << QByteArray("600");
    // For Z the replacement follows the Z check: 4000 with it clear, 700 with it set.
    QTest::newRow("Z 4500, Z axis off") << QByteArray("THRESHOLD_Z=4500") << QByteArray("THRESHOLD_Z") << QString() << QByteArray("4000");
    QTest::newRow("Z 4500, Z axis on") << QByteArray("THRESHOLD_Z=4500\r\nZ_AXIS_USE=1") << QByteArray("THRESHOLD_Z") << QString() << QByteArray("700");
    // An empty threshold stays empty, while 0 and a typed leading zero are written as they are.
    QTest::newRow("empty threshold written empty") << QByteArray() << QByteArray("THRESHOLD_Y") << "" << QByteArray("");
    QTest::newRow("threshold 0 kept") << QByteArray() << QByteArray("THRESHOLD_X") << "0" << QByteArray("0");
    QTest::newRow("leading zero written as typed") << QByteArray() << QByteArray("THRESHOLD_X") << "0400" << QByteArray("0400");
    // Hz values outside 1 to 20, and empty ones, take a per-axis replacement: 4 for X, 7 for Y and
    // 10 for Z, the last even while the Z edit is disabled.
    QTest::newRow("Hz X 0") << QByteArray("HZ_X=0") << QByteArray("HZ_X") << QString() << QByteArray("4");
    QTest::newRow("Hz X empty") << QByteArray() << QByteArray("HZ_X") << "" << QByteArray("4");
    QTest::newRow("Hz X 21") << QByteArray() << QByteArray("HZ_X") << "21" << QByteArray("4");
    QTest::newRow("Hz X 20 kept") << QByteArray() << QByteArray("HZ_X") << "20" << QByteArray("20");
    QTest::newRow("Hz X 1 kept") << QByteArray() << QByteArray("HZ_X") << "1" << QByteArray("1");
    QTest::newRow("Hz Y 0") << QByteArray("HZ_Y=0") << QByteArray("HZ_Y") << QString() << QByteArray("7");
    QTest::newRow("Hz Y 21") << QByteArray("HZ_Y=21") << QByteArray("HZ_Y") << QString() << QByteArray("7");
    QTest::newRow("Hz Z empty") << QByteArray("Z_AXIS_USE=1") << QByteArray("HZ_Z") << "" << QByteArray("10");
    QTest::newRow("Hz Z 21, disabled") << QByteArray("HZ_Z=21") << QByteArray("HZ_Z") << QString() << QByteArray("10");
    // Harsh thresholds above 4000 become 190 for both kinds; their bad Hz values become 10 for
    // accel/brake and 15 for turning.
    QTest::newRow("harsh ACCEL/Brake 4001") << QByteArray("HARSHACCBRK_THRESHOLD_X=4001") << QByteArray("HARSHACCBRK_THRESHOLD_X") << QString() << QByteArray("190");
    QTest::newRow("harsh ACCEL/Brake Hz empty") << QByteArray() << QByteArray("HARSHACCBRK_HZ_X") << "" << QByteArray("10");
    QTest::newRow("harsh ACCEL/Brake Hz 21") << QByteArray() << QByteArray("HARSHACCBRK_HZ_X") << "21" << QByteArray("10");
    QTest::newRow("harsh turning 9999") << QByteArray() << QByteArray("HARSHTURN_THRESHOLD_Y") << "9999" << QByteArray("190");
    QTest::newRow("harsh turning Hz 0") << QByteArray() << QByteArray("HARSHTURN_HZ_Y") << "0" << QByteArray("15");
    QTest::newRow("harsh turning Hz 20 kept") << QByteArray() << QByteArray("HARSHTURN_HZ_Y") << "20" << QByteArray("20");
    // Replacement happens in pre-set mode too, where the threshold edits are disabled.
    QTest::newRow("pre-set mode: disabled threshold replaced too") << QByteArray("GSCUSTOM=0\r\nTHRESHOLD_Y=5000") << QByteArray("THRESHOLD_Y") << QString() << QByteArray("600");
    // ECall times above 4000 become 0 and 4000 is kept, while text that is not a number, or an
    // empty edit, is written unchanged.
    QTest::newRow("ECall X 4001") << QByteArray("GSENSOR_T_ECALL_X=4001") << QByteArray("GSENSOR_T_ECALL_X") << QString() << QByteArray("0");
    QTest::newRow("ECall Y 4001 typed") << QByteArray() << QByteArray("GSENSOR_T_ECALL_Y") << "4001" << QByteArray("0");
    QTest::newRow("ECall Z 4001, disabled") << QByteArray("GSENSOR_T_ECALL_Z=4001") << QByteArray("GSENSOR_T_ECALL_Z") << QString() << QByteArray("0");
    QTest::newRow("ECall 4000 kept") << QByteArray("GSENSOR_T_ECALL_X=4000") << QByteArray("GSENSOR_T_ECALL_X") << QString() << QByteArray("4000");
    QTest::newRow("ECall text kept as stored") << QByteArray("GSENSOR_T_ECALL_Y=12ab") << QByteArray("GSENSOR_T_ECALL_Y") << QString() << QByteArray("12ab");
    QTest::newRow("ECall empty") << QByteArray() << QByteArray("GSENSOR_T_ECALL_X") << "" << QByteArray("");
    // clang-format on
}

void TestPageGSensor::replacedOnSave()
{
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, key);
    QFETCH(QString, typed);
    QFETCH(QByteArray, written);
    m_fx.Load("[EVENT]\r\n" + stored + "\r\n");
    CKvEdit* edit = EditOf(key);
    QVERIFY(edit);
    // A null typed value keeps the loaded one; typing needs the edit enabled, so typed rows use
    // keys enabled by default or, for Z, load Z_AXIS_USE=1.
    if (!typed.isNull()) {
        QVERIFY(edit->isEnabled());
        TypeInto(edit, typed);
    }

    const QList<QByteArray> lines = m_fx.SavedSection("EVENT");
    QVERIFY(lines.contains(key + '=' + written));
    // The edit shows what was written; every other key keeps its default.
    QCOMPARE(edit->text(), QString::fromLatin1(written));
    // The first twelve lines, up to Z_AXIS_USE, are skipped because some rows load GSCUSTOM or
    // Z_AXIS_USE; from THRESHOLD_X on, only the replaced key may differ from the defaults.
    QList<QByteArray> others = lines.mid(12, kDefaultLines.size() - 12);
    others.removeAll(key + '=' + written);
    for (const QByteArray& line : others)
        QVERIFY2(kDefaultLines.contains(line), line.constData());

    // A second save writes the same.
    QCOMPARE(m_fx.SavedValue("EVENT", key), written);
}

void TestPageGSensor::overallLevel_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("simple");
    QTest::addColumn<QString>("level");
    QTest::addColumn<int>("saved");
    // clang-format off
    QTest::newRow("14") << 14 << false << "7" << 14;
    QTest::newRow("11") << 11 << true << "5" << 11;
    QTest::newRow("3: lowest, simple") << 3 << true << "1 (Low)" << 3;
    QTest::newRow("18: highest") << 18 << false << "9 (High)" << 18;
    // Levels outside 1 to 9 fall back to 1: 0 is level 0 and is saved as 1 × 2 + 0 = 2, while 21
    // is level 10 with the bit set and is saved as 1 × 2 + 1 = 3.
    QTest::newRow("0: no such level") << 0 << false << "1 (Low)" << 2;
    QTest::newRow("21: no such level, simple") << 21 << true << "1 (Low)" << 3;
    // clang-format on
}

void TestPageGSensor::overallLevel()
{
    QFETCH(int, stored);
    QFETCH(bool, simple);
    QFETCH(QString, level);
    QFETCH(int, saved);
    // GSCUSTOM=0 enables the simple check and the lists, so their enabled states show the simple
    // bit. ACCSEN holds level × 2 plus that bit: 14 is level 7 with the bit clear, 11 is level 5
    // with it set.
    m_fx.Load("[EVENT]\r\nGSCUSTOM=0\r\nACCSEN=" + QByteArray::number(stored) + "\r\n");
    QCOMPARE(m_page->m_chkSimpleMode->isChecked(), simple);
    QCOMPARE(m_page->m_cboSensitivity->currentText(), level);
    QCOMPARE(m_page->m_cboSensitivity->isEnabled(), simple);
    QCOMPARE(m_page->m_cboImpact->isEnabled(), !simple);
    QCOMPARE(m_fx.SavedValue("EVENT", "ACCSEN"), QByteArray::number(saved));
}

void TestPageGSensor::modeRules_data()
{
    QTest::addColumn<bool>("custom");
    QTest::addColumn<bool>("highImpactOnly");
    QTest::addColumn<bool>("zAxis");
    QTest::addColumn<bool>("simple");
    // The four low bits of the counter give all sixteen combinations of the flags, each as its own
    // row.
    for (int bits = 0; bits < 16; ++bits) {
        const bool custom = bits & 1, only = bits & 2, z = bits & 4, simple = bits & 8;
        // clang-format off
        QTest::addRow("%s%s%s%s", custom ? "custom" : "pre-set", only ? ", high impact only" : "", z ? ", Z axis" : "", simple ? ", simple" : "") << custom << only << z << simple;
        // clang-format on
    }
}

void TestPageGSensor::modeRules()
{
    QFETCH(bool, custom);
    QFETCH(bool, highImpactOnly);
    QFETCH(bool, zAxis);
    QFETCH(bool, simple);
    CDlgSetEventGSensor* p = m_page;

    const auto check = [&](const char* how) {
        const QByteArray where(how);
        // Only the X and Y pairs follow Custom alone; the Z pair below also needs the Z check.
        for (int axis = 0; axis < 2; ++axis) {
            QVERIFY2(p->m_edtThreshold[axis]->isEnabled() == custom, where);
            QVERIFY2(p->m_edtHz[axis]->isEnabled() == custom, where);
        }
        QVERIFY2(p->m_edtThreshold[2]->isEnabled() == (custom && zAxis), where);
        QVERIFY2(p->m_edtHz[2]->isEnabled() == (custom && zAxis), where);
        QVERIFY2(p->m_chkHighImpactOnly->isEnabled() == custom, where);
        for (CKvEdit* edit :
             {p->m_edtHarshAccBrkThreshold, p->m_edtHarshAccBrkHz, p->m_edtHarshTurnThreshold, p->m_edtHarshTurnHz})
            QVERIFY2(edit->isEnabled() == (custom && !highImpactOnly), where);
        QVERIFY2(p->m_chkSimpleMode->isEnabled() == !custom, where);
        QVERIFY2(p->m_cboSensitivity->isEnabled() == (!custom && simple), where);
        for (QComboBox* list : {p->m_cboImpact, p->m_cboAccBrk, p->m_cboTurn})
            QVERIFY2(list->isEnabled() == (!custom && !simple), where);
        // ECall X and Y are enabled in every mode; ECall Z follows only the Z check, custom or
        // not.
        QVERIFY2(p->m_edtECall[0]->isEnabled(), where);
        QVERIFY2(p->m_edtECall[1]->isEnabled(), where);
        QVERIFY2(p->m_edtECall[2]->isEnabled() == zAxis, where);
        QVERIFY2(p->m_chkZAxis->isEnabled() && p->m_chkAutoAdjust->isEnabled(), where);
        QVERIFY2(p->m_radPreset->isChecked() == !custom && p->m_radCustom->isChecked() == custom, where);
    };

    // Right after a load.
    m_fx.Load("[EVENT]\r\nGSCUSTOM=" + QByteArray::number(custom) + "\r\nGS_HIGHIMPACT_ONLY="
              + QByteArray::number(highImpactOnly) + "\r\nZ_AXIS_USE=" + QByteArray::number(zAxis)
              + "\r\nACCSEN=" + QByteArray::number(10 + simple) + "\r\n");
    // ACCSEN = 10 + simple is level 5, with the simple bit taken from the row.
    check("after a load");

    // The same state reached by the user from the defaults (custom, simple, both checks clear).
    m_fx.Load("[EVENT]\r\n");
    // High impact only is enabled only in custom mode, so it is clicked while the defaults still
    // have Custom chosen.
    if (highImpactOnly)
        Click(p->m_chkHighImpactOnly);
    if (zAxis)
        Click(p->m_chkZAxis);
    // Pre-set is chosen before the simple check is cleared, because that check is enabled only in
    // pre-set mode; Custom is chosen last when the row wants it.
    Click(p->m_radPreset);
    if (!simple)
        Click(p->m_chkSimpleMode);
    if (custom)
        Click(p->m_radCustom);
    check("after clicks");
}

void TestPageGSensor::zAxisInEitherMode()
{
    CDlgSetEventGSensor* p = m_page;
    m_fx.Load("[EVENT]\r\nGSCUSTOM=0\r\n");
    // With Z_AXIS_USE absent the Z check is clear, so ECall Z starts disabled.
    QVERIFY(!p->m_edtECall[2]->isEnabled());

    // In pre-set mode only the ECall Z edit follows the check.
    Click(p->m_chkZAxis);
    QVERIFY(p->m_edtECall[2]->isEnabled());
    QVERIFY(!p->m_edtThreshold[2]->isEnabled());
    QVERIFY(!p->m_edtHz[2]->isEnabled());

    // In custom mode the Z pair follows it too.
    Click(p->m_radCustom);
    QVERIFY(p->m_edtThreshold[2]->isEnabled());
    Click(p->m_chkZAxis);
    QVERIFY(!p->m_edtThreshold[2]->isEnabled());
    QVERIFY(!p->m_edtHz[2]->isEnabled());
    QVERIFY(!p->m_edtECall[2]->isEnabled());
    // Two clicks on the Z check leave it clear, so the save writes 0.
    QCOMPARE(m_fx.SavedValue("EVENT", "Z_AXIS_USE"), QByteArray("0"));
}

void TestPageGSensor::simpleModeCopiesTheOverallLevel()
{
    CDlgSetEventGSensor* p = m_page;
    // ACCSEN=11 is level 5 in simple mode; the lists' own loaded levels, 8, 2 and 9, are about to
    // be overwritten.
    m_fx.Load("[EVENT]\r\nGSCUSTOM=0\r\nACCSEN=11\r\nACCSENX=8\r\nACCSENY=2\r\nACCSENZ=9\r\n");
    Choose(p->m_cboSensitivity, 3);

    // Clearing the check hands the overall level to the three lists.
    Click(p->m_chkSimpleMode);
    for (QComboBox* list : {p->m_cboImpact, p->m_cboAccBrk, p->m_cboTurn}) {
        QVERIFY(list->isEnabled());
        QCOMPARE(list->currentText(), QStringLiteral("3"));
    }
    QVERIFY(!p->m_cboSensitivity->isEnabled());
    // A level chosen in a list while simple mode is off does not survive setting simple mode
    // again.
    Choose(p->m_cboImpact, 8);

    // Setting it again does the same.
    Click(p->m_chkSimpleMode);
    QCOMPARE(p->m_cboImpact->currentText(), QStringLiteral("3"));
    QVERIFY(!p->m_cboImpact->isEnabled());
    QVERIFY(p->m_cboSensitivity->isEnabled());
    // The four level keys start at index 5 of EVENT: ACCSEN = 3 × 2 + 1 = 7, and each list saves
    // the copied 3, including the impact list where 8 was chosen.
    QCOMPARE(m_fx.SavedSection("EVENT").mid(5, 4),
             (QList<QByteArray>{"ACCSEN=7", "ACCSENX=3", "ACCSENY=3", "ACCSENZ=3"}));
}

void TestPageGSensor::radiosStayAPair()
{
    CDlgSetEventGSensor* p = m_page;
    // A click on the radio already chosen keeps it chosen.
    Click(p->m_radCustom);
    QVERIFY(p->m_radCustom->isChecked());
    QVERIFY(!p->m_radPreset->isChecked());
    Click(p->m_radPreset);
    QVERIFY(p->m_radPreset->isChecked());
    QVERIFY(!p->m_radCustom->isChecked());
    Click(p->m_radPreset);
    QVERIFY(p->m_radPreset->isChecked());
    QCOMPARE(m_fx.SavedValue("EVENT", "GSCUSTOM"), QByteArray("0"));

    // A stored value other than 0 and 1 chooses Custom.
    m_fx.Load("[EVENT]\r\nGSCUSTOM=2\r\n");
    QVERIFY(p->m_radCustom->isChecked());
    QVERIFY(!p->m_radPreset->isChecked());
    QCOMPARE(m_fx.SavedValue("EVENT", "GSCUSTOM"), QByteArray("1"));
}

void TestPageGSensor::languageTexts()
{
    CDlgSetEventGSensor* p = m_page;
    QCOMPARE(p->m_grpGSensor->title(), QStringLiteral("G-Sensor"));
    QCOMPARE(p->m_rowEvent.m_lblMaskAudio->text(), QStringLiteral("Mask\nAudio"));
    QCOMPARE(p->m_chkZAxis->text(), QStringLiteral("Z Axis on"));
    QCOMPARE(p->m_grpSensitivity->title(), QStringLiteral("G-Sensor Sensitivity"));
    QCOMPARE(p->m_chkHighImpactOnly->text(), QStringLiteral("Trigger high impact events only"));
    QCOMPARE(m_fx.Dlg()->m_pageEvent.m_tab->tabText(0), QStringLiteral("G-Sensor"));

    // Restarting with language texts replaces the English texts checked above; the page pointer
    // must then be fetched from the new window.
    m_fx.Stop();
    QVERIFY(m_fx.Start(0, "[EVENT]\r\nGSENSORTAB=Capteur\r\nLOW=bas\r\nHIGH=haut\r\nZON=Axe Z\r\n"
                          "TRHESHOLD=mG (0-4000)\r\nRECCH=Voies\r\n"));
    p = &m_fx.Dlg()->m_pageEvent.m_pageGSensor;
    QCOMPARE(m_fx.Dlg()->m_pageEvent.m_tab->tabText(0), QStringLiteral("Capteur"));
    // LOW and HIGH fill only the words in parentheses of the first and last items.
    QCOMPARE(p->m_cboImpact->itemText(0), QStringLiteral("1 (bas)"));
    QCOMPARE(p->m_cboImpact->itemText(8), QStringLiteral("9 (haut)"));
    QCOMPARE(p->m_chkZAxis->text(), QStringLiteral("Axe Z"));
    QCOMPARE(p->m_rowEvent.m_lblRecCh->text(), QStringLiteral("Voies"));
    // The TRHESHOLD text lands on the last label of the ECall group.
    QCOMPARE(p->m_grpECall->findChildren<QLabel*>().last()->text(), QStringLiteral("mG (0-4000)"));
}

// QTEST_MAIN supplies main, and the .moc include below is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(TestPageGSensor)
#include "tst_pagegsensor.moc"
