// The ADAS calibration dialog and the head-area dialog as the ADAS and DSM pages run them, in the real main
// window's world (its per-user folder in a temporary folder): the values handed in and out, the mouse in the
// pickers, Select Image, Cancel, the close box and the keys, the enabling of OK and Detect Camera Position,
// and detection with its message boxes, over a scripted face kit and over the real one, each loaded as the
// face-analysis module of the executable's folder.

#include "ScriptedFaceKit.h"
#include "modules/FaceKitModule.h"
#include "pages/PageFixture.h"
#include "pages/assist/DlgSetEventAdasBonnetYPos.h"
#include "pages/assist/DlgSetEventDsmHeadArea.h"
#include "platform/PictureFile.h"

#include "app/DlgMessage.h"

#include <QApplication>
#include <QBuffer>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPluginLoader>
#include <QPushButton>
#include <QRegularExpression>

using namespace pagetest;

namespace {

const QString kSkimageData = QStringLiteral("/usr/lib/python3/dist-packages/skimage/data");
const QString kDefaultModels = QString::fromLatin1(facekit::kDefaultModelFolder);
const QChar kDegree(0x00B0);  // the degree sign
// The built-in texts of the detection's message boxes.
const QString kDetected = QStringLiteral("The camera position was detected.");
// Each detection box joins a heading, kDetected or kNotDetected or a translated one, and a reason
// on a second line, as the expected texts in detectWithScriptedKit_data show.
const QString kNotDetected = QStringLiteral("The camera position could not be detected.");
const QString kNoFace = QStringLiteral("No face was found in or around the head area.");
const QString kNoPicture = QStringLiteral("The picture cannot be read.");
const QString kTooFar = QStringLiteral(
    "The face is turned too far: the yaw must lie within -90 .. 90 and the pitch within -45 .. 45 degrees.");

// One message box as the hook in Restart records it: its text, its caption and the buttons flag it
// was asked with, so a test can check all three.
struct Message {
    QString text;
    QString caption;
    int buttons;
};

// Corners in left, top, right, bottom order, so QCOMPARE can set a picker box against a literal
// list and print both on a mismatch.
QList<int> Box(const PickerBox& b) { return {b.left, b.top, b.right, b.bottom}; }

// The same order for a head area in percent.
QList<int> Area(const HeadAreaPercent& a) { return {a.left, a.top, a.right, a.bottom}; }

// What the ADAS page hands the dialog in mode 1: its area halved into picker pixels, the top 350 picture
// rows above the bonnet line.
PickerBox PageBox(int width, int left, int bonnet)
{
    // Example: width 614, left 174 and bonnet 404 give {87, 202 - 175 = 27, 87 + 307 = 394, 202};
    // integer halving drops odd bits, so 615 and 175 give the same box.
    return {left / 2, bonnet / 2 - 175, left / 2 + width / 2, bonnet / 2};
}

// Shows a dialog as its modal run does and lets the mouse enter its picker (the first move into a new
// window only enters it).
bool Open(QDialog& dialog, QWidget& picker)
{
    // The window is on screen before any mouse event reaches it; a false result fails the caller's
    // QVERIFY.
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return false;
    // (479, 269) is the bottom-right pixel of the 480 x 270 picker, whose box in
    // headAreaBeyondThePicture is held at 480 and 270.
    QTest::mouseMove(&picker, QPoint(479, 269));
    return true;
}

void Click(QWidget* w, Qt::MouseButton button, QPoint at)
{
    // The pointer moves to the point before the press, as a real mouse does.
    QTest::mouseMove(w, at);
    QTest::mousePress(w, button, {}, at);
    QTest::mouseRelease(w, button, {}, at);
}

void Drag(QWidget* w, QPoint from, QPoint to)
{
    // Press, one move and release, as a user drags; with equal points it is a click, which
    // enabledAfterDrag uses.
    QTest::mouseMove(w, from);
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    QTest::mouseMove(w, to);
    QTest::mouseRelease(w, Qt::LeftButton, {}, to);
}

bool SaveJpeg(const QImage& image, const QString& path)
{
    // RGB32 first, so the PNG sources of the real-kit tests save as plain colour JPEGs too;
    // quality 95 keeps plain colours close enough for the pixel checks below.
    return image.convertToFormat(QImage::Format_RGB32).save(path, "jpg", 95);
}

// A plain picture of one colour.
QImage Plain(QColor colour)
{
    // 640 x 360 has the 16:9 shape of the 480 x 270 picker.
    QImage image(640, 360, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

}  // namespace

// Each test starts a new main window in init and stops it in cleanup, with hooks that record
// message boxes and answer the file dialog from m_chosen.
class TestCalibrationDialogs : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // ADAS calibration dialog.
    void bonnetHorizon_data();
    void bonnetHorizon();
    void pcwArea_data();
    void pcwArea();
    void adasEndingsChangeNothing_data();
    void adasEndingsChangeNothing();
    void adasTexts();
    void adasSelectImage();
    void selectImageStoresOnlyAPicture_data();
    void selectImageStoresOnlyAPicture();
    void storedPictureShown_data();
    void storedPictureShown();

    // Head-area dialog.
    void headAreaRoundTrip();
    void headAreaBeyondThePicture();
    void enabledAtStart_data();
    void enabledAtStart();
    void enabledAfterDrag_data();
    void enabledAfterDrag();
    void headAreaSelectImage();
    void detectWithScriptedKit_data();
    void detectWithScriptedKit();
    void newBoxOrPictureKeepsMeasuredAngles();
    void failedDetectionDisablesOk();
    void detectWithoutStoredPicture();
    void detectWithoutFaceKitModule();
    void detectWithoutFaceModel();
    void detectOnPictureOfImpossibleSize();
    void headAreaEndingsChangeNothing_data();
    void headAreaEndingsChangeNothing();
    void headAreaTexts();
    void detectWithRealKit_data();
    void detectWithRealKit();
    void modelLoadBehindWaitBox();
    void waitBoxClosedBeforeModelLoaded();

private:
    // Restarts the main window with a language file.
    void Restart(const QByteArray& langFile);
    // The path each dialog class gives for its stored picture; tests write these files directly to
    // give a dialog a stored picture.
    QString AdasPicture() const { return CDlgSetEventAdasBonnetYPos::PicturePath(); }
    QString HeadPicture() const { return CDlgSetEventDsmHeadArea::PicturePath(); }
    // A head-area dialog over a stored picture, its detection scripted to find one face at (yaw, pitch).
    void ScriptFace(CDlgSetEventDsmHeadArea& dlg, int yaw, int pitch, bool found = true);
    // Presses Detect Camera Position; returns the message boxes it showed.
    QList<Message> Detect(CDlgSetEventDsmHeadArea& dlg);
    // A symbolic link to the face model in a folder of its own, which this process has not loaded yet.
    QString FreshModelFolder(const QString& name);

    // Owns the main window and its temporary folder; Start and Stop pair up in init, cleanup and
    // Restart.
    MainWindowFixture m_fx;
    // Filled by the message-box hook; Detect clears it before each press, so it then holds only
    // that press's boxes.
    QList<Message> m_messages;
    QString m_chosen;       // what the file dialog answers
    QStringList m_filters;  // the filters it was asked with
    // The script handed to the scripted kit; the test keeps it to change faces between detections
    // and to read detectCalls and image afterwards.
    std::shared_ptr<FakeFaceScript> m_script;
};

void TestCalibrationDialogs::init()
{
    // Start with its defaults; Restart with a null array then skips a second start and only
    // installs the hooks.
    QVERIFY(m_fx.Start());
    Restart(QByteArray());
}

void TestCalibrationDialogs::Restart(const QByteArray& langFile)
{
    // Only a null array keeps the running window; an empty but non-null one still restarts it,
    // with an empty language file.
    if (!langFile.isNull()) {
        // The language file is handed only to Start, so a new window is started for it.
        m_fx.Stop();
        QVERIFY(m_fx.Start(0, langFile));
    }
    m_messages.clear();
    m_filters.clear();
    m_chosen.clear();
    // Every box is answered IDOK at once, so no modal box blocks the test, and each is recorded
    // with its caption and buttons.
    ui::SetMessageBoxHook([this](const QString& text, const QString& caption, int buttons) {
        m_messages.append({text, caption, buttons});
        return int(ui::IDOK);
    });
    // No file dialog is shown: its answer is m_chosen, and an empty m_chosen is the answer when
    // nothing is chosen.
    ui::SetOpenFileHook([this](const QString& filter) {
        m_filters << filter;
        return m_chosen;
    });
    // Checks that the per-user folder lies in the fixture's temporary folder, so files the dialogs
    // write under it stay out of the real per-user folder.
    QVERIFY(theApp.m_strUserFolder.startsWith(m_fx.Path(QString())));
    theApp.m_strExeFolder = QStringLiteral(VARNEL_MODULE_DIR);  // the real face-analysis module
}

void TestCalibrationDialogs::cleanup()
{
    // The file hook captures this object, so it is removed before the window stops.
    ui::SetOpenFileHook(nullptr);
    // Drops the test's hold on the script; the scripted kit keeps its own pointer until the next
    // SetScript.
    m_script.reset();
    m_fx.Stop();
}

// ---------------------------------------------------------------------------------------------------------
// ADAS calibration dialog

void TestCalibrationDialogs::bonnetHorizon_data()
{
    QTest::addColumn<int>("bonnetIn");
    QTest::addColumn<int>("horizonIn");
    QTest::addColumn<QList<QPoint>>("clicks");  // x: the button, y: the row
    QTest::addColumn<QList<int>>("shown");      // bonnet and horizon in the picker after the clicks
    QTest::addColumn<int>("bonnetOut");
    QTest::addColumn<int>("horizonOut");

    // QPoint carries the button as x and the row as y, so each click travels as one list item.
    const int left = Qt::LeftButton, right = Qt::RightButton;
    // clang-format off
    QTest::newRow("defaults, no click") << 404 << 270 << QList<QPoint>{} << QList<int>{202, 135} << 404 << 270;
    // The picker works at half scale: 405 and 271 halve to 202 and 135, and OK doubles them to 404
    // and 270, losing the odd bit.
    QTest::newRow("odd values lose 1") << 405 << 271 << QList<QPoint>{} << QList<int>{202, 135} << 404 << 270;
    // The test expects the bonnet line at 181, not at the clicked row 100; OK hands it out doubled
    // as 362, with the horizon untouched.
    QTest::newRow("left click at row 100") << 404 << 270 << QList<QPoint>{{left, 100}} << QList<int>{181, 135} << 362 << 270;
    QTest::newRow("right click at row 200") << 404 << 270 << QList<QPoint>{{right, 200}} << QList<int>{202, 162} << 404 << 324;
    // A right click at row 10 shows the horizon at 68, handed out as 136; only the line of the
    // clicked button moves, as the rows above also show.
    QTest::newRow("right click at row 10") << 404 << 270 << QList<QPoint>{{right, 10}} << QList<int>{202, 68} << 404 << 136;
    // Rows the picker takes as clicked: 250 and 120, doubled to 500 and 240.
    QTest::newRow("both lines") << 404 << 270 << QList<QPoint>{{left, 250}, {right, 120}} << QList<int>{250, 120} << 500 << 240;
    // Values beyond the picker are shown halved, 300 and 50, and come back unchanged when nothing
    // is clicked.
    QTest::newRow("out of range handed in comes back") << 600 << 100 << QList<QPoint>{} << QList<int>{300, 50} << 600 << 100;
    // clang-format on
}

void TestCalibrationDialogs::bonnetHorizon()
{
    QFETCH(int, bonnetIn);
    QFETCH(int, horizonIn);
    QFETCH(QList<QPoint>, clicks);
    QFETCH(QList<int>, shown);
    QFETCH(int, bonnetOut);
    QFETCH(int, horizonOut);

    CDlgSetEventAdasBonnetYPos dlg(CDlgSetEventAdasBonnetYPos::BonnetHorizon);
    dlg.m_nBonnetY = bonnetIn;
    dlg.m_nHorizonY = horizonIn;
    QVERIFY(Open(dlg, dlg.m_wndBonnetYPos));
    // The picker is a child of the dialog, so it shows and hides with it.
    QCOMPARE(dlg.m_wndBonnetYPos.parentWidget(), &dlg);
    QVERIFY(dlg.m_wndBonnetYPos.isVisible());
    QVERIFY(!dlg.m_wndPcwArea.isVisible());
    QCOMPARE(dlg.m_wndBonnetYPos.m_strImagePath, QString());  // no picture yet
    for (const QPoint& click : clicks)
        Click(&dlg.m_wndBonnetYPos, Qt::MouseButton(click.x()), QPoint(240, click.y()));
    QCOMPARE((QList<int>{dlg.m_wndBonnetYPos.m_nBonnetY, dlg.m_wndBonnetYPos.m_nHorizonY}), shown);
    // Nothing is handed out before OK.
    QCOMPARE(dlg.m_nBonnetY, bonnetIn);
    QCOMPARE(dlg.m_nHorizonY, horizonIn);

    // OK doubles the picker's lines into the dialog's values and accepts.
    QTest::mouseClick(dlg.m_btnOk, Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.m_nBonnetY, bonnetOut);
    QCOMPARE(dlg.m_nHorizonY, horizonOut);
}

void TestCalibrationDialogs::pcwArea_data()
{
    QTest::addColumn<QList<int>>("page");  // width, left edge, bonnet line
    QTest::addColumn<QPoint>("from");      // a drag; none when from equals to
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<QList<int>>("out");  // width and left edge

    // The page's default width 614, left 174 and bonnet 404, which PageBox turns into {87, 27,
    // 394, 202}.
    const QList<int> defaults{614, 174, 404};
    // A null point for both ends, so from equals to and pcwArea drags nothing.
    const QPoint none;
    // clang-format off
    QTest::newRow("defaults") << defaults << none << none << QList<int>{87, 27, 394, 202} << QList<int>{614, 174};
    QTest::newRow("odd values lose 1") << QList<int>{615, 175, 404} << none << none << QList<int>{87, 27, 394, 202} << QList<int>{614, 174};
    // 481 and 61 halve to 240 and 30, shown as {30, 27, 270, 202} and handed out as 480 and 60.
    QTest::newRow("narrowest, odd") << QList<int>{481, 61, 404} << none << none << QList<int>{30, 27, 270, 202} << QList<int>{480, 60};
    // Dragging from the left edge to x 10 leaves the box where it was.
    QTest::newRow("left edge to 10") << defaults << QPoint(87, 100) << QPoint(10, 100) << QList<int>{87, 27, 394, 202} << QList<int>{614, 174};
    // The right edge stops at 327, 240 pixels right of the left edge at 87, which OK doubles to
    // the width 480 of the narrowest row.
    QTest::newRow("right edge to 200") << defaults << QPoint(394, 100) << QPoint(200, 100) << QList<int>{87, 27, 327, 202} << QList<int>{480, 174};
    // Left 420 halves to 210, so the right edge lies at 210 + 307 = 517, past 450; an untouched
    // box is shown and handed back as given.
    QTest::newRow("beyond 450, untouched") << QList<int>{614, 420, 404} << none << none << QList<int>{210, 27, 517, 202} << QList<int>{614, 420};
    // Any move brings the box in: its right edge is held at 450 and its left at 143, so OK hands
    // out left 286 with the width still 614.
    QTest::newRow("beyond 450, first move") << QList<int>{614, 420, 404} << QPoint(300, 100) << QPoint(301, 100) << QList<int>{143, 27, 450, 202} << QList<int>{614, 286};
    // Moving the box far left stops its left edge at 30, handed out as 60, with the width kept.
    QTest::newRow("moved far left") << defaults << QPoint(200, 100) << QPoint(-300, 100) << QList<int>{30, 27, 337, 202} << QList<int>{614, 60};
    // Bonnet 298 halves to 149, so the top is 149 - 175 = -26, above the picker; the expected box
    // keeps it.
    QTest::newRow("smallest bonnet line") << QList<int>{614, 174, 298} << none << none << QList<int>{87, -26, 394, 149} << QList<int>{614, 174};
    // clang-format on
}

void TestCalibrationDialogs::pcwArea()
{
    QFETCH(QList<int>, page);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QList<int>, shown);
    QFETCH(QList<int>, out);

    CDlgSetEventAdasBonnetYPos dlg(CDlgSetEventAdasBonnetYPos::PcwArea);
    // A new dialog holds {120, 27, 360, 202} until the page's box replaces it.
    QCOMPARE(Box(dlg.m_rcPcwBox), (QList<int>{120, 27, 360, 202}));
    dlg.m_nBonnetY = page[2];
    // The page sets the bonnet line and the box before the dialog opens, as the ADAS page does in
    // mode 1.
    dlg.m_rcPcwBox = PageBox(page[0], page[1], page[2]);
    QVERIFY(Open(dlg, dlg.m_wndPcwArea));
    QVERIFY(dlg.m_wndPcwArea.isVisible());
    QVERIFY(!dlg.m_wndBonnetYPos.isVisible());
    // The picker draws the bonnet line at half the page's value: 404 becomes 202.
    QCOMPARE(dlg.m_wndPcwArea.m_nBonnetY, page[2] / 2);
    if (from != to)
        Drag(&dlg.m_wndPcwArea, from, to);
    QCOMPARE(Box(dlg.m_wndPcwArea.m_rcBox), shown);

    QTest::mouseClick(dlg.m_btnOk, Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // OK turns the picker box back into picture pixels: for the defaults, width (394 - 87) x 2 =
    // 614 and left 87 x 2 = 174.
    QCOMPARE((QList<int>{dlg.m_nPcwRoiWidth, dlg.m_nPcwRoiLeftX}), out);
}

void TestCalibrationDialogs::adasEndingsChangeNothing_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("ending");

    // Each ending runs in both modes: six rows.
    for (int mode : {0, 1}) {
        const QString m = QString::number(mode);
        // clang-format off
        QTest::newRow(qPrintable("mode " + m + ", Cancel")) << mode << "Cancel";
        QTest::newRow(qPrintable("mode " + m + ", close box")) << mode << "close box";
        QTest::newRow(qPrintable("mode " + m + ", Esc and Enter, then Cancel")) << mode << "keys";
        // clang-format on
    }
}

void TestCalibrationDialogs::adasEndingsChangeNothing()
{
    QFETCH(int, mode);
    QFETCH(QString, ending);

    CDlgSetEventAdasBonnetYPos dlg(mode);
    dlg.m_nBonnetY = 404;
    dlg.m_nHorizonY = 270;
    dlg.m_rcPcwBox = PageBox(614, 174, 404);
    // The picker of the mode under test; the cast lets both members bind to one reference of their
    // common CKvPicker base.
    CKvPicker& picker = mode == 0 ? static_cast<CKvPicker&>(dlg.m_wndBonnetYPos) : dlg.m_wndPcwArea;
    QVERIFY(Open(dlg, picker));
    // The clicks and the drag change the picker, so any value handed out on these endings would
    // differ from what was handed in.
    Click(&picker, Qt::LeftButton, QPoint(240, 250));
    Click(&picker, Qt::RightButton, QPoint(240, 100));
    Drag(&picker, QPoint(200, 100), QPoint(150, 100));

    if (ending == "keys") {
        // Esc goes to the picker, Return to OK and Enter to the dialog; none of them may end it,
        // so result stays 0 until Cancel.
        QTest::keyClick(&picker, Qt::Key_Escape);
        QTest::keyClick(dlg.m_btnOk, Qt::Key_Return);
        QTest::keyClick(&dlg, Qt::Key_Enter);
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), 0);
        QTest::mouseClick(dlg.m_btnCancel, Qt::LeftButton);
    } else if (ending == "Cancel") {
        QTest::mouseClick(dlg.m_btnCancel, Qt::LeftButton);
    } else {
        QVERIFY(dlg.close());
    }
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(dlg.m_nBonnetY, 404);
    QCOMPARE(dlg.m_nHorizonY, 270);
    // Width and left edge keep their starting 0, as no ending here hands anything out.
    QCOMPARE(dlg.m_nPcwRoiWidth, 0);
    QCOMPARE(dlg.m_nPcwRoiLeftX, 0);
}

void TestCalibrationDialogs::adasTexts()
{
    // With the built-in texts, each mode has its own title and both share the button captions.
    for (int mode : {0, 1}) {
        CDlgSetEventAdasBonnetYPos dlg(mode);
        dlg.m_nBonnetY = 404;
        dlg.show();
        QCOMPARE(dlg.windowTitle(), mode == 0 ? QString("Bonnet Y Position") : QString("Set PCW Area"));
        QCOMPARE(dlg.m_btnSelectImage->text(), QString("Select Image"));
        QCOMPARE(dlg.m_btnOk->text(), QString("OK"));
        QCOMPARE(dlg.m_btnCancel->text(), QString("Cancel"));
    }

    // A language file whose [EVENT] and [ETC] sections rename the titles, buttons and picker
    // texts; every key is checked below.
    Restart("[EVENT]\r\nBONNETYPOS=Position du capot\r\nPCWAREA=Zone PCW\r\nSELECTIMAGE=Choisir\r\n"
            "BONNET=Capot\r\nHORIZON=Horizon FR\r\nCLICKBONNETAREA=Clic gauche\r\nCLICKHORILANE=Clic droit\r\n"
            "DRAGLINESIZE=Taille\r\nDRAGBOXPOS=Position\r\n[ETC]\r\nOK=Valider\r\nCANCEL=Annuler\r\n");
    CDlgSetEventAdasBonnetYPos bonnet(0);
    bonnet.m_nBonnetY = 362;
    bonnet.m_nHorizonY = 324;
    bonnet.show();
    QCOMPARE(bonnet.windowTitle(), QString("Position du capot"));
    QCOMPARE(bonnet.m_btnSelectImage->text(), QString("Choisir"));
    QCOMPARE(bonnet.m_btnOk->text(), QString("Valider"));
    QCOMPARE(bonnet.m_btnCancel->text(), QString("Annuler"));
    // Render draws the picker and fills Texts, which is read just after.
    bonnet.m_wndBonnetYPos.Render();
    QStringList texts;
    for (const PickerText& t : bonnet.m_wndBonnetYPos.Texts())
        texts << t.text;
    // Each line is labelled on both sides, value then name and name then value, bonnet before
    // horizon; the labels show 362 and 324 as handed in, not the halved picker rows.
    QCOMPARE(texts, (QStringList{"Clic gauche", "Clic droit", "362 - Capot", "Capot - 362", "324 - Horizon FR",
                                 "Horizon FR - 324"}));

    CDlgSetEventAdasBonnetYPos pcw(1);
    pcw.m_nBonnetY = 404;
    pcw.show();
    QCOMPARE(pcw.windowTitle(), QString("Zone PCW"));
    pcw.m_wndPcwArea.Render();
    texts.clear();
    for (const PickerText& t : pcw.m_wndPcwArea.Texts())
        texts << t.text;
    // The PCW picker draws its two hints and only the bonnet labels, with 404 as handed in.
    QCOMPARE(texts, (QStringList{"Taille", "Position", "404 - Capot", "Capot - 404"}));
}

void TestCalibrationDialogs::adasSelectImage()
{
    // No stored ADAS picture at the start, so the first dialog draws none.
    QVERIFY(!QFile::exists(AdasPicture()));
    m_chosen = m_fx.Path("camera/front.jpg");
    QVERIFY(QDir().mkpath(m_fx.Path("camera")));
    QVERIFY(SaveJpeg(Plain(QColor(0, 160, 0)), m_chosen));

    {
        CDlgSetEventAdasBonnetYPos dlg(0);
        dlg.m_nBonnetY = 540;
        dlg.m_nHorizonY = 136;
        QVERIFY(Open(dlg, dlg.m_wndBonnetYPos));
        // Without a picture the picker is black at this point.
        QVERIFY(dlg.m_wndBonnetYPos.Render().pixelColor(240, 200) == QColor(0, 0, 0));
        QTest::mouseClick(dlg.m_btnSelectImage, Qt::LeftButton);
        // The file dialog is asked with this single JPEG filter.
        QCOMPARE(m_filters, QStringList{"jpg File (*.jpg)"});
        // Select Image copies the chosen file byte for byte to the stored picture path.
        QCOMPARE(ReadFile(AdasPicture()), ReadFile(m_chosen));
        QCOMPARE(dlg.m_wndBonnetYPos.m_strImagePath, m_chosen);  // the chosen file, not the copy
        // The green picture is drawn now; 120 leaves room for the JPEG's shift in colour.
        QVERIFY(dlg.m_wndBonnetYPos.Render().pixelColor(240, 200).green() > 120);
        QVERIFY(m_messages.isEmpty());
        // Cancel ends the dialog, yet the copy stays, as the loop below shows.
        QTest::mouseClick(dlg.m_btnCancel, Qt::LeftButton);
    }
    // Both modes show the copy from then on.
    for (int mode : {1, 0}) {
        CDlgSetEventAdasBonnetYPos dlg(mode);
        dlg.m_nBonnetY = 404;
        dlg.m_rcPcwBox = PageBox(614, 174, 404);
        dlg.show();
        CKvPicker& picker = mode == 0 ? static_cast<CKvPicker&>(dlg.m_wndBonnetYPos) : dlg.m_wndPcwArea;
        QCOMPARE(picker.m_strImagePath, AdasPicture());
        QVERIFY(picker.Render().pixelColor(5, 150).green() > 120);
    }
}

void TestCalibrationDialogs::selectImageStoresOnlyAPicture_data()
{
    // "stored" (the stored picture itself), "gone", "pipe", "nothing", "sparse" (a file over the largest picture
    // file's size, its bytes not on the disk), "text" (a text file named .jpg), "pagemap" (/proc/self/pagemap,
    // which reads on for hundreds of gigabytes), "wide" (a JPEG frame wider than any read), "lossless" (a JPEG
    // frame of lossless coding), "real" (a camera picture)
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("message");  // how the box begins; null: no box

    // Each refusal's box begins with this line and gives the reason on the next.
    const QString failed = QStringLiteral("The picture could not be copied.\n");
    const QString notJpeg = failed + "The file is not a JPEG picture.";
    // clang-format off
    QTest::newRow("the stored picture itself") << "stored" << QString();
    QTest::newRow("a file that is gone") << "gone" << failed + "The file cannot be read (";
    // Never opened: a pipe without a writer would keep the window waiting for ever (the test's pipe lets a reader
    // that opens it go on, so a regression fails here instead of hanging).
    QTest::newRow("a named pipe") << "pipe" << failed + "This is not a regular file";
    // An empty answer from the file dialog ends Select Image with no box and no change.
    QTest::newRow("nothing chosen") << "nothing" << QString();
    // The sparse file is made one byte over platform::kMaxPictureFileBytes below.
    QTest::newRow("a file over the bound") << "sparse" << failed + "The file is larger than 512 MiB, more than any camera picture of up to 8192 x 8192 pixels takes.";
    QTest::newRow("a text file named .jpg") << "text" << notJpeg;
    // pagemap gets the same reason as the text file, not the size reason.
    QTest::newRow("/proc/self/pagemap") << "pagemap" << notJpeg;
    // 8193 is one past the 8192 the box names; frameOf gives every frame a height of 480.
    QTest::newRow("a frame wider than read") << "wide" << failed + "The picture is 8193 x 480 pixels; pictures of up to 8192 x 8192 pixels can be read.";
    QTest::newRow("a lossless frame") << "lossless" << failed + "The picture is not coded as a baseline or progressive JPEG picture with Huffman coding.";
    // A real JPEG is the only choice here that replaces the stored picture.
    QTest::newRow("a real picture") << "real" << QString();
    // clang-format on
}

void TestCalibrationDialogs::selectImageStoresOnlyAPicture()
{
    QFETCH(QString, choice);
    QFETCH(QString, message);

    // A JPEG picture's segments up to its first scan: start, a frame header of `coding` declaring `width` x 480
    // pixels of one component, a scan header of it.
    const auto frameOf = [](uchar coding, int width) {
        QByteArray bytes = QByteArray::fromHex("ffd8ffe000104a46494600010100000100010000");
        bytes += QByteArray::fromHex("ff") + char(coding) + QByteArray::fromHex("000b0801e0");
        // The width goes in as two bytes, high byte first.
        bytes += char(width >> 8) + QByteArray(1, char(width & 0xFF)) + QByteArray::fromHex("01011100");
        // The same scan header, 64 filler bytes and end follow every frame, so only coding and
        // width differ between the choices that use it.
        return bytes + QByteArray::fromHex("ffda000801010000003f00") + QByteArray(64, '\x55') + "\xFF\xD9";
    };

    // Both dialogs store their pictures the same way.
    for (const QString& stored : {AdasPicture(), HeadPicture()}) {
        m_messages.clear();
        // A red stored picture first, whose bytes must stay unless the choice is taken.
        QVERIFY(SaveJpeg(Plain(QColor(200, 0, 0)), stored));
        const QByteArray before = ReadFile(stored);
        // The "/./" spelling names the stored file by another path, which the dialog must still
        // treat as the same file: no box and no change.
        if (choice == "stored")
            m_chosen = QFileInfo(stored).absolutePath() + "/./" + QFileInfo(stored).fileName();
        else if (choice == "pagemap")
            m_chosen = "/proc/self/pagemap";
        else if (choice == "nothing")
            m_chosen.clear();
        else
            m_chosen = m_fx.Path(choice + ".jpg");
        // Holds the named pipe, if any, for the whole pass, so Opens can count how often Select
        // Image opened it.
        std::unique_ptr<FileOfKind> pipe;
        if (choice == "pipe") {
            // The first pass's pipe still lies at this path in the second pass, so it is removed
            // before a new one is made.
            QFile::remove(m_chosen);
            pipe = std::make_unique<FileOfKind>(m_chosen, "pipe");
            QVERIFY(pipe->IsMade());
        } else if (choice == "sparse") {
            // A picture's start, then nothing written up to one byte past the bound.
            WriteFile(m_chosen, frameOf(0xC0, 640));
            // One byte over the bound, with only the header written.
            QVERIFY(QFile::resize(m_chosen, platform::kMaxPictureFileBytes + 1));
        } else if (choice == "text") {
            WriteFile(m_chosen, "abcdefghijklmnopqrstuvwxyz");
        } else if (choice == "wide") {
            WriteFile(m_chosen, frameOf(0xC0, 8193));
        } else if (choice == "lossless") {
            WriteFile(m_chosen, frameOf(0xC3, 640));
        } else if (choice == "real") {
            QVERIFY(SaveJpeg(Plain(QColor(0, 0, 200)), m_chosen));
        }

        std::unique_ptr<QDialog> dlg;
        CKvPicker* picker;
        // The ADAS dialog in mode 0 or the head-area dialog, owned by dlg, with picker pointing at
        // its picker widget.
        if (stored == AdasPicture()) {
            auto* adas = new CDlgSetEventAdasBonnetYPos(0);
            adas->m_nBonnetY = 404;
            picker = &adas->m_wndBonnetYPos;
            dlg.reset(adas);
        } else {
            auto* head = new CDlgSetEventDsmHeadArea;
            picker = &head->m_wndHeadArea;
            dlg.reset(head);
        }
        dlg->show();
        // The stored red picture is drawn before Select Image.
        QCOMPARE(picker->m_strImagePath, stored);
        // The button is found by its text, which both dialogs share.
        for (QPushButton* button : dlg->findChildren<QPushButton*>())
            if (button->text() == "Select Image")
                QTest::mouseClick(button, Qt::LeftButton);

        // Zero openings: the pipe was refused without being opened.
        if (pipe)
            QCOMPARE(pipe->Opens(), 0);
        const bool taken = choice == "real";
        // Only the real picture replaces the stored bytes; every other choice leaves them as they
        // were.
        QCOMPARE(ReadFile(stored), taken ? ReadFile(m_chosen) : before);
        // The picker names the chosen file after the same-file or taken choice, and the stored
        // path otherwise.
        QCOMPARE(picker->m_strImagePath, choice == "stored" || taken ? m_chosen : stored);
        if (taken)
            QVERIFY(picker->Render().pixelColor(240, 200).blue() > 150);
        if (message.isNull()) {
            QCOMPARE(m_messages.size(), 0);
        } else {
            QCOMPARE(m_messages.size(), 1);
            // Only the start is compared, since some reasons go on after it, as the open
            // parenthesis of the gone row shows.
            QVERIFY2(m_messages[0].text.startsWith(message), qPrintable(m_messages[0].text));
            QCOMPARE(m_messages[0].caption, QString("Configuration Tool"));
        }
        // No copy is left beside the stored picture.
        QCOMPARE(QDir(QFileInfo(stored).absolutePath())
                     .entryList({"*.jpg*"}, QDir::Files)
                     .filter(QFileInfo(stored).baseName()),
                 QStringList{QFileInfo(stored).fileName()});
    }
}

void TestCalibrationDialogs::storedPictureShown_data()
{
    QTest::addColumn<QString>("dialog");   // "bonnet", "pcw" (the ADAS dialog's modes) or "head"
    QTest::addColumn<QString>("picture");  // "photo" (a 48 MP phone photo, 8000 x 6000) or "broken"

    // Each dialog, and each ADAS mode, with a picture too large to read at full size and with
    // bytes that are no picture: six rows.
    for (const char* dialog : {"bonnet", "pcw", "head"}) {
        QTest::addRow("%s, 8000 x 6000", dialog) << dialog << "photo";
        QTest::addRow("%s, cannot be shown", dialog) << dialog << "broken";
    }
}

void TestCalibrationDialogs::storedPictureShown()
{
    QFETCH(QString, dialog);
    QFETCH(QString, picture);

    // Written once: a green photo beyond the size that a picture read at full size may take in memory.
    static const QByteArray photo = [] {
        // 8000 x 6000 RGB32 takes 8000 x 6000 x 4 = 192,000,000 bytes; the static builds it once
        // for all six rows.
        QImage image(8000, 6000, QImage::Format_RGB32);
        image.fill(QColor(0, 170, 0));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "jpg", 90);
        return bytes;
    }();
    // An empty array would mean the encode failed and no photo was written.
    QVERIFY(!photo.isEmpty());
    const QString stored = dialog == "head" ? HeadPicture() : AdasPicture();
    WriteFile(stored, picture == "photo" ? photo : QByteArray("not a picture"));

    std::unique_ptr<QDialog> dlg;
    CKvPicker* picker;
    if (dialog == "head") {
        auto* head = new CDlgSetEventDsmHeadArea;
        picker = &head->m_wndHeadArea;
        dlg.reset(head);
    } else {
        auto* adas = new CDlgSetEventAdasBonnetYPos(dialog == "pcw" ? 1 : 0);
        adas->m_nBonnetY = 540;
        adas->m_nHorizonY = 136;
        // A small PCW box at the top, away from (400, 120) where the picture is sampled.
        adas->m_rcPcwBox = {30, 0, 270, 20};
        picker = dialog == "pcw" ? static_cast<CKvPicker*>(&adas->m_wndPcwArea) : &adas->m_wndBonnetYPos;
        dlg.reset(adas);
    }
    dlg->show();
    QCOMPARE(picker->m_strImagePath, stored);
    const QImage image = picker->Render();
    QStringList texts;
    for (const PickerText& t : picker->Texts())
        texts << t.text;
    const QString notShown = QStringLiteral("The picture cannot be shown.");
    if (picture == "photo") {
        // Green high and red low allow for the JPEG's shift in colour.
        const QColor shown = image.pixelColor(400, 120);
        QVERIFY2(shown.green() > 120 && shown.red() < 60, qPrintable(shown.name()));
        QVERIFY(!texts.contains(notShown));
    } else {
        // A picture that cannot be shown leaves the picker black at the sample point and adds this
        // text.
        QCOMPARE(image.pixelColor(400, 120), QColor(Qt::black));
        QVERIFY2(texts.contains(notShown), qPrintable(texts.join('|')));
        QCOMPARE(picker->Texts()[texts.indexOf(notShown)].y, 41);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Head-area dialog

void TestCalibrationDialogs::headAreaRoundTrip()
{
    QVERIFY(SaveJpeg(Plain(Qt::darkGray), HeadPicture()));
    CDlgSetEventDsmHeadArea dlg;
    // In percent of the 480 x 270 picker: 10 % of 480 is 48 and 20 % of 270 is 54.
    dlg.m_HeadArea = {10, 20, 50, 60};
    dlg.m_nYaw = 5;
    dlg.m_nPitch = -3;
    QVERIFY(Open(dlg, dlg.m_wndHeadArea));
    QVERIFY(dlg.m_bPictureShown);
    QCOMPARE(dlg.m_wndHeadArea.m_strImagePath, HeadPicture());
    // 50 % and 60 % give 240 and 162 for the right and bottom.
    QCOMPARE(Box(dlg.m_wndHeadArea.m_rcBox), (QList<int>{48, 54, 240, 162}));
    QVERIFY(dlg.m_btnOk->isEnabled());
    QVERIFY(dlg.m_btnDetect->isEnabled());

    // OK with an untouched box hands back the area and angles as given.
    QTest::mouseClick(dlg.m_btnOk, Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(Area(dlg.m_HeadArea), (QList<int>{10, 20, 50, 60}));
    QCOMPARE(dlg.m_nYaw, 5);
    QCOMPARE(dlg.m_nPitch, -3);
}

void TestCalibrationDialogs::headAreaBeyondThePicture()
{
    // A hand-edited area outside 0 .. 100 % opens at the picker's edges.
    QVERIFY(SaveJpeg(Plain(Qt::darkGray), HeadPicture()));
    CDlgSetEventDsmHeadArea dlg;
    // -10 % is held at 0, and 150 % and 300 % at the picker's 480 and 270; 20 % stays 54.
    dlg.m_HeadArea = {-10, 20, 150, 300};
    QVERIFY(Open(dlg, dlg.m_wndHeadArea));
    QCOMPARE(Box(dlg.m_wndHeadArea.m_rcBox), (QList<int>{0, 54, 480, 270}));
    QTest::mouseClick(dlg.m_btnOk, Qt::LeftButton);
    // OK hands out the held box, so the area comes back within 0 .. 100.
    QCOMPARE(Area(dlg.m_HeadArea), (QList<int>{0, 20, 100, 100}));
}

void TestCalibrationDialogs::enabledAtStart_data()
{
    QTest::addColumn<bool>("picture");
    QTest::addColumn<QList<int>>("area");
    QTest::addColumn<bool>("enabled");

    // clang-format off
    QTest::newRow("picture and box") << true << QList<int>{10, 20, 50, 60} << true;
    QTest::newRow("no picture") << false << QList<int>{10, 20, 50, 60} << false;
    // An area of all zeros is no box.
    QTest::newRow("no box") << true << QList<int>{0, 0, 0, 0} << false;
    // Each pair of rows brackets the size limit: the narrower and the lower box of each pair
    // disable both buttons.
    QTest::newRow("7.5 % wide: 36 pixels") << true << QList<int>{10, 10, 17, 90} << false;
    QTest::newRow("8 % wide: 38 pixels") << true << QList<int>{10, 10, 18, 90} << true;
    QTest::newRow("10 % high: 27 pixels") << true << QList<int>{10, 10, 90, 20} << false;
    QTest::newRow("11 % high: 29 pixels") << true << QList<int>{10, 10, 90, 21} << true;
    // clang-format on
}

void TestCalibrationDialogs::enabledAtStart()
{
    QFETCH(bool, picture);
    QFETCH(QList<int>, area);
    QFETCH(bool, enabled);

    if (picture)
        QVERIFY(SaveJpeg(Plain(Qt::darkGray), HeadPicture()));
    CDlgSetEventDsmHeadArea dlg;
    dlg.m_HeadArea = {area[0], area[1], area[2], area[3]};
    dlg.show();
    // True exactly when the test wrote a picture before opening.
    QCOMPARE(dlg.m_bPictureShown, picture);
    QCOMPARE(dlg.m_btnDetect->isEnabled(), enabled);
    QCOMPARE(dlg.m_btnOk->isEnabled(), enabled);
    // Select Image and Cancel stay enabled whatever the picture and box.
    QVERIFY(dlg.m_btnSelectImage->isEnabled());
    QVERIFY(dlg.m_btnCancel->isEnabled());
}

void TestCalibrationDialogs::enabledAfterDrag_data()
{
    QTest::addColumn<bool>("picture");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<bool>("detect");

    // clang-format off
    QTest::newRow("36 x 100") << true << QPoint(100, 50) << QPoint(136, 150) << false;
    QTest::newRow("100 x 27") << true << QPoint(100, 50) << QPoint(200, 77) << false;
    QTest::newRow("37 x 28") << true << QPoint(100, 50) << QPoint(137, 78) << true;
    // A drag up and to the left gives the same box, so the corners are put in order.
    QTest::newRow("37 x 28 reversed") << true << QPoint(137, 78) << QPoint(100, 50) << true;
    // Equal points make a click, which leaves no box to detect on.
    QTest::newRow("a click") << true << QPoint(100, 50) << QPoint(100, 50) << false;
    // Without a picture no box size enables Detect.
    QTest::newRow("37 x 28 without a picture") << false << QPoint(100, 50) << QPoint(137, 78) << false;
    // clang-format on
}

void TestCalibrationDialogs::enabledAfterDrag()
{
    QFETCH(bool, picture);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(bool, detect);

    if (picture)
        QVERIFY(SaveJpeg(Plain(Qt::darkGray), HeadPicture()));
    CDlgSetEventDsmHeadArea dlg;
    dlg.m_HeadArea = {10, 20, 50, 60};
    dlg.m_nYaw = 4;
    dlg.m_nPitch = 2;
    QVERIFY(Open(dlg, dlg.m_wndHeadArea));
    // The area 10, 20, 50, 60 is large enough, so OK starts enabled exactly when a picture is
    // shown.
    QCOMPARE(dlg.m_btnOk->isEnabled(), picture);
    Drag(&dlg.m_wndHeadArea, from, to);
    QCOMPARE(dlg.m_btnDetect->isEnabled(), detect);
    // A new box large enough leaves OK as it was: the yaw and pitch describe the camera, not the box, so a
    // stored head area can be redrawn without a new detection. A box too small disables OK.
    QCOMPARE(dlg.m_btnOk->isEnabled(), detect);
    QTest::mouseClick(dlg.m_btnOk, Qt::LeftButton);
    // A disabled OK ignores the click, so the dialog stays open.
    QCOMPARE(dlg.isVisible(), !detect);
    if (!detect)
        return;
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // (100, 50) to (137, 78) rounds to 21, 19, 29, 29 %: 100 / 480 = 20.8, 50 / 270 = 18.5, 137 /
    // 480 = 28.5, 78 / 270 = 28.9.
    QCOMPARE(Area(dlg.m_HeadArea), (QList<int>{21, 19, 29, 29}));
    // No detection ran, so the angles handed in come back unchanged.
    QCOMPARE(dlg.m_nYaw, 4);
    QCOMPARE(dlg.m_nPitch, 2);
}

void TestCalibrationDialogs::headAreaSelectImage()
{
    // Without a picture the box is drawn but nothing can be detected; a picture chosen then is copied, and
    // Detect follows at the next drag.
    CDlgSetEventDsmHeadArea dlg;
    dlg.m_HeadArea = {10, 20, 50, 60};
    QVERIFY(Open(dlg, dlg.m_wndHeadArea));
    // No stored picture is written in this test, so the dialog opens without one.
    QVERIFY(!dlg.m_bPictureShown);
    QVERIFY(!dlg.m_btnDetect->isEnabled());

    m_chosen = m_fx.Path("driver.jpg");
    QVERIFY(SaveJpeg(Plain(QColor(0, 0, 180)), m_chosen));
    QTest::mouseClick(dlg.m_btnSelectImage, Qt::LeftButton);
    QCOMPARE(m_filters, QStringList{"jpg File (*.jpg)"});
    QCOMPARE(ReadFile(HeadPicture()), ReadFile(m_chosen));
    QVERIFY(dlg.m_bPictureShown);
    // As in the ADAS dialog, the picker names the chosen file while its bytes lie at
    // HeadPicture().
    QCOMPARE(dlg.m_wndHeadArea.m_strImagePath, m_chosen);
    QVERIFY(dlg.m_wndHeadArea.Render().pixelColor(400, 30).blue() > 140);
    QVERIFY(!dlg.m_btnDetect->isEnabled());
    QVERIFY(!dlg.m_btnOk->isEnabled());

    Drag(&dlg.m_wndHeadArea, QPoint(48, 54), QPoint(240, 162));
    QVERIFY(dlg.m_btnDetect->isEnabled());
    // A drag does not enable an OK that was disabled, as failedDetectionDisablesOk also shows.
    QVERIFY(!dlg.m_btnOk->isEnabled());
}

void TestCalibrationDialogs::ScriptFace(CDlgSetEventDsmHeadArea& dlg, int yaw, int pitch, bool found)
{
    // A new script for each call, so faces set by an earlier test cannot carry over.
    m_script = std::make_shared<FakeFaceScript>();
    if (found) {
        // FakeFace(200, 100, 300, 200) builds the face record; only yaw and pitch differ between
        // tests.
        facekit::FaceRecord face = FakeFace(200, 100, 300, 200);
        face.yaw = yaw;
        face.pitch = pitch;
        m_script->faces = {face};
    }
    // Points the executable folder at the scripted module, so ModulePath and the dialog's
    // detection find it instead of the real one.
    theApp.m_strExeFolder = QStringLiteral(SCRIPTED_FACEKIT_DIR);
    // The root instance of the module file at ModulePath, to which the script is handed.
    auto* kit = qobject_cast<IScriptedFaceKit*>(QPluginLoader(facekitmodule::ModulePath()).instance());
    QVERIFY(kit);
    kit->SetScript(m_script);
    // Loaded before the dialog opens, so that no detection waits for it.
    QVERIFY(facekitmodule::Preload(dlg.m_detectOptions.modelFolder).result());
}

QList<Message> TestCalibrationDialogs::Detect(CDlgSetEventDsmHeadArea& dlg)
{
    // Cleared first so the list holds only this press's boxes; the hook answers each box at once,
    // so the click returns once detection is over.
    m_messages.clear();
    QTest::mouseClick(dlg.m_btnDetect, Qt::LeftButton);
    return m_messages;
}

void TestCalibrationDialogs::detectWithScriptedKit_data()
{
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("yaw");
    QTest::addColumn<int>("pitch");
    QTest::addColumn<bool>("translated");
    QTest::addColumn<QString>("text");

    // The success line: both angles in whole degrees, each with the degree sign.
    const QString angles = QString("Yaw = 21") + kDegree + " / Pitch = -9" + kDegree;
    // clang-format off
    QTest::newRow("found, built-in texts") << true << 21 << -9 << false << kDetected + "\n" + angles;
    QTest::newRow("found, language file") << true << 21 << -9 << true << "Position found.\n" + angles;
    // 90 and -45 are the bounds themselves and still succeed.
    QTest::newRow("at the limits") << true << 90 << -45 << false << kDetected + "\nYaw = 90" + kDegree + " / Pitch = -45" + kDegree;
    // One degree past a bound fails with kTooFar, here under the translated heading.
    QTest::newRow("yaw 91") << true << 91 << 0 << true << "No position.\n" + kTooFar;
    QTest::newRow("pitch 46") << true << 0 << 46 << false << kNotDetected + "\n" + kTooFar;
    // The language file gives only the two headings, so the reason keeps its built-in text.
    QTest::newRow("no face") << false << 0 << 0 << true << "No position.\n" + kNoFace;
    QTest::newRow("no face, built-in texts") << false << 0 << 0 << false << kNotDetected + "\n" + kNoFace;
    // clang-format on
}

void TestCalibrationDialogs::detectWithScriptedKit()
{
    QFETCH(bool, found);
    QFETCH(int, yaw);
    QFETCH(int, pitch);
    QFETCH(bool, translated);
    QFETCH(QString, text);

    if (translated)
        Restart("[MESSAGE]\r\nDETECTCAMPOSSUCCESS=Position found.\r\nDETECTCAMPOSFAIL=No position.\r\n");
    QVERIFY(SaveJpeg(Plain(Qt::darkGray), HeadPicture()));
    CDlgSetEventDsmHeadArea dlg;
    dlg.m_HeadArea = {10, 20, 50, 60};
    dlg.m_nYaw = 4;
    dlg.m_nPitch = 2;
    ScriptFace(dlg, yaw, pitch, found);
    QVERIFY(Open(dlg, dlg.m_wndHeadArea));
    // (100, 27) to (288, 135) is 21, 10, 60, 50 % of the 480 x 270 picker: 100 / 480 = 20.8, 288 /
    // 480 = 60.
    Drag(&dlg.m_wndHeadArea, QPoint(100, 27), QPoint(288, 135));

    const QList<Message> messages = Detect(dlg);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, text);
    QCOMPARE(messages[0].caption, QString("Configuration Tool"));
    // A single OK button, as the hook records it.
    QCOMPARE(messages[0].buttons, int(ui::MB_OK));
    // Every character but the line break must exist in the message box's font, so the degree sign
    // can be drawn.
    const QFontMetrics metrics(QApplication::font("QMessageBox"));
    for (QChar c : messages[0].text)
        QVERIFY2(c == QLatin1Char('\n') || metrics.inFont(c), qPrintable(QString::number(c.unicode(), 16)));
    // The engine searched the picture copy around the box, in percent.
    QCOMPARE(m_script->detectCalls, 5);
    QCOMPARE(m_script->image.width, 640);
    QCOMPARE(m_script->image.height, 480);
    // The detected area is the dragged box in percent.
    QCOMPARE(Area(dlg.m_DetectedArea), (QList<int>{21, 10, 60, 50}));
    // Detect stays enabled after success and failure alike.
    QVERIFY(dlg.m_btnDetect->isEnabled());

    // Only a success text carries the angles, and only a success enables OK.
    const bool accepted = text.contains("Yaw");
    QCOMPARE(dlg.m_btnOk->isEnabled(), accepted);
    QTest::mouseClick(dlg.m_btnOk, Qt::LeftButton);
    QCOMPARE(dlg.isVisible(), !accepted);
    if (!accepted) {
        // After a failure the detected angles keep the values handed in, 4 and 2.
        QCOMPARE(dlg.m_nDetectedYaw, 4);
        QCOMPARE(dlg.m_nDetectedPitch, 2);
        return;
    }
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(Area(dlg.m_HeadArea), (QList<int>{21, 10, 60, 50}));
    QCOMPARE(dlg.m_nYaw, yaw);
    QCOMPARE(dlg.m_nPitch, pitch);
}

void TestCalibrationDialogs::newBoxOrPictureKeepsMeasuredAngles()
{
    QVERIFY(SaveJpeg(Plain(Qt::darkGray), HeadPicture()));
    CDlgSetEventDsmHeadArea dlg;
    dlg.m_HeadArea = {10, 20, 50, 60};
    ScriptFace(dlg, 12, 3);
    QVERIFY(Open(dlg, dlg.m_wndHeadArea));
    // A successful detection measures 12 and 3 and enables OK.
    QCOMPARE(Detect(dlg).size(), 1);
    QVERIFY(dlg.m_btnOk->isEnabled());

    // A new box and a new picture leave OK enabled; OK hands out the new box with the angles measured last.
    Drag(&dlg.m_wndHeadArea, QPoint(60, 60), QPoint(300, 200));
    QVERIFY(dlg.m_btnDetect->isEnabled());
    QVERIFY(dlg.m_btnOk->isEnabled());
    m_chosen = m_fx.Path("other.jpg");
    QVERIFY(SaveJpeg(Plain(Qt::gray), m_chosen));
    QTest::mouseClick(dlg.m_btnSelectImage, Qt::LeftButton);
    QVERIFY(dlg.m_btnDetect->isEnabled());
    QVERIFY(dlg.m_btnOk->isEnabled());
    QTest::mouseClick(dlg.m_btnOk, Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // The later box (60, 60) to (300, 200): 12.5 rounds to 13, 22.2 to 22, 62.5 to 63 and 74.1 to
    // 74.
    QCOMPARE(Area(dlg.m_HeadArea), (QList<int>{13, 22, 63, 74}));
    QCOMPARE(dlg.m_nYaw, 12);
    QCOMPARE(dlg.m_nPitch, 3);
}

void TestCalibrationDialogs::failedDetectionDisablesOk()
{
    QVERIFY(SaveJpeg(Plain(Qt::darkGray), HeadPicture()));
    CDlgSetEventDsmHeadArea dlg;
    dlg.m_HeadArea = {10, 20, 50, 60};
    dlg.m_nYaw = 4;
    dlg.m_nPitch = 2;
    ScriptFace(dlg, 12, 3, false);
    QVERIFY(Open(dlg, dlg.m_wndHeadArea));
    // The area and angles handed in enable OK at the start.
    QVERIFY(dlg.m_btnOk->isEnabled());

    // A failed detection disables OK, and a new box leaves it disabled; a success enables it again.
    QCOMPARE(Detect(dlg).size(), 1);
    QVERIFY(!dlg.m_btnOk->isEnabled());
    Drag(&dlg.m_wndHeadArea, QPoint(60, 60), QPoint(300, 200));
    QVERIFY(dlg.m_btnDetect->isEnabled());
    QVERIFY(!dlg.m_btnOk->isEnabled());
    // The kit holds the same script object, so a face added here is found at the next detection.
    m_script->faces = {FakeFace(200, 100, 300, 200)};
    m_script->faces[0].yaw = 33;
    m_script->faces[0].pitch = -20;
    QVERIFY(Detect(dlg)[0].text.contains("Yaw = 33"));
    QTest::mouseClick(dlg.m_btnOk, Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(Area(dlg.m_HeadArea), (QList<int>{13, 22, 63, 74}));
    QCOMPARE(dlg.m_nYaw, 33);
    QCOMPARE(dlg.m_nPitch, -20);
}

void TestCalibrationDialogs::detectWithoutStoredPicture()
{
    QVERIFY(SaveJpeg(Plain(Qt::darkGray), HeadPicture()));
    CDlgSetEventDsmHeadArea dlg;
    dlg.m_HeadArea = {10, 20, 50, 60};
    ScriptFace(dlg, 0, 0);
    QVERIFY(Open(dlg, dlg.m_wndHeadArea));
    // The picture is removed after the dialog showed it, so detection must read the file again and
    // finds nothing.
    QVERIFY(QFile::remove(HeadPicture()));
    const QList<Message> messages = Detect(dlg);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, kNotDetected + "\n" + kNoPicture);
    // Refused before the face part runs.
    QCOMPARE(m_script->detectCalls, 0);
    QVERIFY(!dlg.m_btnOk->isEnabled());
}

void TestCalibrationDialogs::detectWithoutFaceKitModule()
{
    // A tool installed without its face-analysis module fails the detection like a kit that cannot start.
    QVERIFY(SaveJpeg(Plain(Qt::darkGray), HeadPicture()));
    CDlgSetEventDsmHeadArea dlg;
    dlg.m_HeadArea = {10, 20, 50, 60};
    ScriptFace(dlg, 0, 0);
    // Set after ScriptFace loaded the scripted kit, so only the dialog's own load at opening looks
    // in the empty folder.
    theApp.m_strExeFolder = m_fx.Path("nowhere");
    QVERIFY(Open(dlg, dlg.m_wndHeadArea));
    // The load of a missing module is finished when the dialog opens, with nothing to wait for.
    QVERIFY(dlg.m_faceKitLoad.isFinished());
    const QList<Message> messages = Detect(dlg);
    QCOMPARE(messages.size(), 1);
    // The reason names the module's path under the executable folder.
    QCOMPARE(messages[0].text, kNotDetected + "\nThe face-analysis module cannot be loaded: "
                                   + m_fx.Path("nowhere/libvarnel_facekit.so"));
    QCOMPARE(m_script->detectCalls, 0);
    QVERIFY(!dlg.m_btnOk->isEnabled());
}

void TestCalibrationDialogs::detectWithoutFaceModel()
{
    // The real face part over a folder without the face model: the box names the model and its package.
    QVERIFY(SaveJpeg(Plain(Qt::darkGray), HeadPicture()));
    // Message dialogs run their real modal loop; every other modal dialog is answered Rejected at
    // once.
    ui::SetModalHook(
        [](QDialog& dialog) { return qobject_cast<CDlgMessage*>(&dialog) ? dialog.exec() : int(QDialog::Rejected); });
    const QString models = m_fx.Path("no-models");
    CDlgSetEventDsmHeadArea dlg;
    dlg.m_HeadArea = {10, 20, 50, 60};
    // The real module, from Restart's executable folder, is pointed at a folder holding no face
    // model.
    dlg.m_detectOptions.modelFolder = models;
    QVERIFY(Open(dlg, dlg.m_wndHeadArea));
    const QList<Message> messages = Detect(dlg);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, kNotDetected + "\nThe face model is missing: " + models
                                   + "/shape_predictor_68_face_landmarks.dat\nIt is installed with the package "
                                     "libdlib-data.");
    QVERIFY(!dlg.m_btnOk->isEnabled());
}

void TestCalibrationDialogs::detectOnPictureOfImpossibleSize()
{
    // A picture that declares 16000 x 16000 pixels in a few bytes is refused unread, like any picture that
    // cannot be read.
    WriteFile(HeadPicture(), QByteArray::fromHex("ffd8ffc0000b083e803e8001011100ffd9"));
    CDlgSetEventDsmHeadArea dlg;
    dlg.m_HeadArea = {10, 20, 50, 60};
    ScriptFace(dlg, 0, 0);
    QVERIFY(Open(dlg, dlg.m_wndHeadArea));
    const QList<Message> messages = Detect(dlg);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, kNotDetected + "\n" + kNoPicture);
    // The face part is never called: the picture is refused before detection.
    QCOMPARE(m_script->detectCalls, 0);
    QVERIFY(!dlg.m_btnOk->isEnabled());
}

void TestCalibrationDialogs::headAreaEndingsChangeNothing_data()
{
    QTest::addColumn<QString>("ending");

    // clang-format off
    QTest::newRow("Cancel") << "Cancel";
    QTest::newRow("close box") << "close box";
    QTest::newRow("Esc and Enter, then Cancel") << "keys";
    // clang-format on
}

void TestCalibrationDialogs::headAreaEndingsChangeNothing()
{
    QFETCH(QString, ending);

    QVERIFY(SaveJpeg(Plain(Qt::darkGray), HeadPicture()));
    CDlgSetEventDsmHeadArea dlg;
    dlg.m_HeadArea = {10, 20, 50, 60};
    dlg.m_nYaw = 4;
    dlg.m_nPitch = 2;
    // A detection at 30 and 10 after a new box gives the dialog values that differ from those
    // handed in.
    ScriptFace(dlg, 30, 10);
    QVERIFY(Open(dlg, dlg.m_wndHeadArea));
    Drag(&dlg.m_wndHeadArea, QPoint(60, 60), QPoint(300, 200));
    QCOMPARE(Detect(dlg).size(), 1);
    QVERIFY(dlg.m_btnOk->isEnabled());

    if (ending == "keys") {
        QTest::keyClick(&dlg.m_wndHeadArea, Qt::Key_Escape);
        QTest::keyClick(dlg.m_btnOk, Qt::Key_Return);
        QTest::keyClick(&dlg, Qt::Key_Enter);
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), 0);
        QTest::mouseClick(dlg.m_btnCancel, Qt::LeftButton);
    } else if (ending == "Cancel") {
        QTest::mouseClick(dlg.m_btnCancel, Qt::LeftButton);
    } else {
        QVERIFY(dlg.close());
    }
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    // The area and angles keep what was handed in, though a detection succeeded.
    QCOMPARE(Area(dlg.m_HeadArea), (QList<int>{10, 20, 50, 60}));
    QCOMPARE(dlg.m_nYaw, 4);
    QCOMPARE(dlg.m_nPitch, 2);
}

void TestCalibrationDialogs::headAreaTexts()
{
    {
        CDlgSetEventDsmHeadArea dlg;
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QString("Head Area"));
        QCOMPARE(dlg.m_btnSelectImage->text(), QString("Select Image"));
        QCOMPARE(dlg.m_btnDetect->text(), QString("Detect Camera Position"));
        QCOMPARE(dlg.m_btnOk->text(), QString("OK"));
        QCOMPARE(dlg.m_btnCancel->text(), QString("Cancel"));
        dlg.m_wndHeadArea.Render();
        // The drag hint is the last text drawn, at (3, 3), with its last field false.
        QCOMPARE(dlg.m_wndHeadArea.Texts().last(),
                 (PickerText{3, 3, "Left-click and drag to specify the head area.", false}));
    }
    // The expected texts are decoded from UTF-8, so the language file's accented letters must be
    // read as UTF-8.
    Restart("[EVENT]\r\nHEADAREA=Zone de la t\xc3\xaate\r\nGETCAMPOS=D\xc3\xa9tecter\r\nDRAGHEADAREA=Tracez\r\n");
    CDlgSetEventDsmHeadArea dlg;
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QString::fromUtf8("Zone de la t\xc3\xaate"));
    QCOMPARE(dlg.m_btnDetect->text(), QString::fromUtf8("D\xc3\xa9tecter"));
    dlg.m_wndHeadArea.Render();
    QCOMPARE(dlg.m_wndHeadArea.Texts().last().text, QString("Tracez"));
}

void TestCalibrationDialogs::detectWithRealKit_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("success");

    // clang-format off
    QTest::newRow("astronaut") << "astronaut" << true;
    QTest::newRow("coffee, no face") << "coffee" << false;
    // clang-format on
}

void TestCalibrationDialogs::detectWithRealKit()
{
    QFETCH(QString, picture);
    QFETCH(bool, success);

    const QImage source(kSkimageData + "/" + picture + ".png");
    // Skips rather than fails where the sample pictures or the landmark model are not installed.
    if (source.isNull() || !QFile::exists(kDefaultModels + "/" + facekit::kLandmarkModelFile))
        QSKIP("the pictures of python3-skimage or the landmark model of libdlib-data are not installed");
    // The real model is loaded first, with up to 60000 ms allowed, so the dialog finds it ready.
    const QFuture<bool> load = facekitmodule::Preload(kDefaultModels);
    QTRY_VERIFY_WITH_TIMEOUT(load.isFinished(), 60000);
    QVERIFY(load.result());
    m_chosen = m_fx.Path(picture + ".jpg");
    QVERIFY(SaveJpeg(source, m_chosen));

    CDlgSetEventDsmHeadArea dlg;
    // Angles handed in that differ from the measured ones, so the hand-out below shows which it
    // used.
    dlg.m_nYaw = 50;
    dlg.m_nPitch = 40;
    QVERIFY(Open(dlg, dlg.m_wndHeadArea));
    // Select Image copies the sample picture saved as JPEG above.
    QTest::mouseClick(dlg.m_btnSelectImage, Qt::LeftButton);
    // Round the face: 30 .. 60 % across, 10 .. 40 % down.
    Drag(&dlg.m_wndHeadArea, QPoint(144, 27), QPoint(288, 108));
    QVERIFY(dlg.m_btnDetect->isEnabled());

    const QList<Message> messages = Detect(dlg);
    QCOMPARE(messages.size(), 1);
    // OK follows the outcome: enabled only on success.
    QCOMPARE(dlg.m_btnOk->isEnabled(), success);
    if (!success) {
        QCOMPARE(messages[0].text, kNotDetected + "\n" + kNoFace);
        return;
    }
    // The heading, then one line with both angles, each an optional minus and digits followed by
    // the degree sign.
    const QRegularExpression line(
        QString("^%2\\nYaw = (-?\\d+)%1 / Pitch = (-?\\d+)%1$").arg(kDegree, QRegularExpression::escape(kDetected)));
    const QRegularExpressionMatch match = line.match(messages[0].text);
    QVERIFY2(match.hasMatch(), qPrintable(messages[0].text));
    QVERIFY(std::abs(match.captured(1).toInt()) <= 10);  // she looks into the camera
    QTest::mouseClick(dlg.m_btnOk, Qt::LeftButton);
    // The box in percent as dragged: 144 / 480 = 30, 27 / 270 = 10, 288 / 480 = 60, 108 / 270 =
    // 40.
    QCOMPARE(Area(dlg.m_HeadArea), (QList<int>{30, 10, 60, 40}));
    QCOMPARE(dlg.m_nYaw, match.captured(1).toInt());
    QCOMPARE(dlg.m_nPitch, match.captured(2).toInt());
}

QString TestCalibrationDialogs::FreshModelFolder(const QString& name)
{
    const QString folder = m_fx.Path(name);
    // A link, not a copy: the file is the installed model under a path new to this process; an
    // empty result means the folder or link could not be made.
    if (!QDir().mkpath(folder)
        || !QFile::link(kDefaultModels + "/" + facekit::kLandmarkModelFile, folder + "/" + facekit::kLandmarkModelFile))
        return QString();
    return folder;
}

void TestCalibrationDialogs::modelLoadBehindWaitBox()
{
    const QImage source(kSkimageData + "/astronaut.png");
    if (source.isNull() || !QFile::exists(kDefaultModels + "/" + facekit::kLandmarkModelFile))
        QSKIP("the pictures of python3-skimage or the landmark model of libdlib-data are not installed");
    const QString models = FreshModelFolder("models-waited");
    QVERIFY(!models.isEmpty());
    QVERIFY(SaveJpeg(source, HeadPicture()));

    // The wait box runs its real modal loop and closes itself once the model is loaded.
    CDlgSetEventDsmHeadArea dlg;
    int waitBoxes = 0;
    bool loadedWhenClosed = false;
    // The wait box is a CDlgMessage whose real modal loop runs; when it returns, the hook records
    // whether the load had finished with success.
    ui::SetModalHook([&](QDialog& dialog) {
        if (!qobject_cast<CDlgMessage*>(&dialog))
            return int(QDialog::Rejected);
        ++waitBoxes;
        const int result = dialog.exec();
        loadedWhenClosed = dlg.m_faceKitLoad.isFinished() && dlg.m_faceKitLoad.result();
        return result;
    });
    // 30 .. 60 % across and 10 .. 40 % down, the box drawn round the face in detectWithRealKit.
    dlg.m_HeadArea = {30, 10, 60, 40};
    dlg.m_detectOptions.modelFolder = models;
    QVERIFY(Open(dlg, dlg.m_wndHeadArea));  // starts the load in the background
    const QList<Message> messages = Detect(dlg);
    // Exactly one wait box, closed only after the load had succeeded.
    QCOMPARE(waitBoxes, 1);
    QVERIFY(loadedWhenClosed);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].text.contains("Yaw = "), qPrintable(messages[0].text));
    QVERIFY(dlg.m_btnOk->isEnabled());

    // Loaded now: no wait box any more.
    QCOMPARE(Detect(dlg).size(), 1);
    // The count stays at 1: the second detection did not wait.
    QCOMPARE(waitBoxes, 1);
}

void TestCalibrationDialogs::waitBoxClosedBeforeModelLoaded()
{
    if (!QFile::exists(kDefaultModels + "/" + facekit::kLandmarkModelFile))
        QSKIP("the landmark model of libdlib-data is not installed");
    const QString models = FreshModelFolder("models-abandoned");
    QVERIFY(!models.isEmpty());
    QVERIFY(SaveJpeg(Plain(Qt::darkGray), HeadPicture()));

    // The user closes the wait box at once: the detection is dropped and nothing changes.
    int waitBoxes = 0;
    // Every modal dialog is rejected at once, so the wait box closes as soon as it opens; only
    // message dialogs are counted.
    ui::SetModalHook([&](QDialog& dialog) {
        waitBoxes += qobject_cast<CDlgMessage*>(&dialog) ? 1 : 0;
        return int(QDialog::Rejected);
    });
    CDlgSetEventDsmHeadArea dlg;
    dlg.m_HeadArea = {10, 20, 50, 60};
    dlg.m_detectOptions.modelFolder = models;
    QVERIFY(Open(dlg, dlg.m_wndHeadArea));
    // The load from the fresh folder is still running when the dialog shows.
    QVERIFY(!dlg.m_faceKitLoad.isFinished());
    // No result box: closing the wait box dropped the detection.
    QCOMPARE(Detect(dlg).size(), 0);
    QCOMPARE(waitBoxes, 1);
    // OK keeps the state it had at opening, and the dialog stays open.
    QVERIFY(dlg.m_btnOk->isEnabled());
    QVERIFY(dlg.isVisible());
}

// QTEST_MAIN creates the application object before the tests run, which the widgets need.
QTEST_MAIN(TestCalibrationDialogs)
#include "tst_calibration_dialogs.moc"
