// Camera-position detection as the head-area dialog runs it: real pictures through the real face model (the
// public-domain astronaut portrait of python3-skimage, mirrored, rotated and placed in a 1920 x 1080 frame),
// the failure paths, the limits of the accepted angles and the text of the message box. The face model is
// read once for the whole executable.

#include "FakeFaceKit.h"
#include "facekit/CameraPosition.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>

#include <future>

namespace {

// The folder where python3-skimage installs its sample pictures; initTestCase skips every test
// when the two it needs cannot be loaded.
const QString kSkimageData = QStringLiteral("/usr/lib/python3/dist-packages/skimage/data");
const QString kDefaultModels = QString::fromLatin1(facekit::kDefaultModelFolder);
const QChar kDegree(0x00B0);  // the degree sign
// The first line of every failure text; the failure tests compare whole texts built from it.
const QString kNotDetected = QStringLiteral("The camera position could not be detected.");

// Engines whose console lines are kept here.
struct Quiet {
    // Each console line the engine writes, in order, as UTF-8 decoded text.
    QStringList lines;
    // A new engine over `face` (null: the dlib face part).
    DriverMonitor Engine(std::unique_ptr<facekit::FacePart> face = nullptr)
    {
        // The lambda captures this, so the Quiet has to outlive every engine made from it; each
        // test keeps both as locals of one scope.
        return DriverMonitor(std::move(face), nullptr, nullptr, [this](std::string_view line) {
            lines << QString::fromUtf8(line.data(), static_cast<int>(line.size()));
        });
    }
};

bool SaveJpeg(const QImage& image, const QString& path)
{
    // Converted to RGB32 first so that the JPEG is written from a plain 32-bit RGB image, whatever
    // format the source picture had.
    return image.convertToFormat(QImage::Format_RGB32).save(path, "jpg", 95);
}

// The picture centred in a 1920 x 1080 grey frame, scaled to the frame's height.
QImage InWideFrame(const QImage& picture)
{
    QImage frame(1920, 1080, QImage::Format_RGB32);
    frame.fill(QColor(120, 120, 120));
    QPainter painter(&frame);
    // Scaling keeps the aspect ratio; the 512 x 512 astronaut becomes 1080 x 1080 and is drawn at
    // x = (1920 - 1080) / 2 = 420, with grey bands on both sides.
    const QImage scaled = picture.scaledToHeight(1080, Qt::SmoothTransformation);
    painter.drawImage((1920 - scaled.width()) / 2, 0, scaled);
    painter.end();
    return frame;
}

// Takes the first four entries in the order the rows use, left, top, right, bottom in percent, so
// {0, 0, 100, 100} is the whole picture; the list must hold at least four values.
HeadAreaPercent Area(const QList<int>& v) { return {v[0], v[1], v[2], v[3]}; }

}  // namespace

class TestCameraPosition : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void faceFound_data();
    void faceFound();
    void mirroredPictureFlipsYaw_data();
    void mirroredPictureFlipsYaw();
    void pictureWithoutFace();
    void failures_data();
    void failures();

    void messageText_data();
    void messageText();
    void angleLimits_data();
    void angleLimits();
    void fifthPassDecides_data();
    void fifthPassDecides();
    void engineSetUp();

    void repeatedFrameReusesDetection();
    void modelReadOnce();

private:
    // Every picture made in initTestCase is found through this name, including the ones whose
    // content is not JPEG at all.
    QString Picture(const QString& name) const { return m_dir.filePath(name + ".jpg"); }

    // Lives as long as the test object, so the pictures written in initTestCase remain for all
    // tests and are removed afterwards.
    QTemporaryDir m_dir;
};

void TestCameraPosition::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Checked before any picture is made, so without the model the whole test case is skipped
    // rather than failing.
    if (!QFile::exists(kDefaultModels + "/" + facekit::kLandmarkModelFile))
        QSKIP("the landmark model of libdlib-data is not installed");
    const QImage astronaut(kSkimageData + "/astronaut.png");
    const QImage coffee(kSkimageData + "/coffee.png");
    if (astronaut.isNull() || coffee.isNull())
        QSKIP("the pictures of python3-skimage are not installed");

    QVERIFY(SaveJpeg(astronaut, Picture("astronaut")));
    // mirrored(true, false) flips left and right only; mirroredPictureFlipsYaw compares the yaw of
    // this picture with the unflipped one.
    QVERIFY(SaveJpeg(astronaut.mirrored(true, false), Picture("astronaut-mirrored")));
    // The transformed image grows to hold the turned picture, so its corners are filled and the
    // face is no longer at the same place.
    QVERIFY(SaveJpeg(astronaut.transformed(QTransform().rotate(12), Qt::SmoothTransformation),
                     Picture("astronaut-rotated")));
    const QImage wide = InWideFrame(astronaut);
    QVERIFY(SaveJpeg(wide, Picture("astronaut-1920x1080")));
    QVERIFY(SaveJpeg(wide.mirrored(true, false), Picture("astronaut-1920x1080-mirrored")));
    QVERIFY(SaveJpeg(coffee, Picture("coffee")));
    // PNG content under a .jpg name, for the row that expects a picture failure.
    QVERIFY(coffee.save(m_dir.filePath("coffee-png.jpg"), "png"));
    // A frame header declaring 16000 x 16000 pixels, and the picture's end.
    QFile forged(Picture("impossible-size"));
    QVERIFY(forged.open(QIODevice::WriteOnly));
    // Written as raw bytes so the header reaches the file exactly as given, with no image encoder
    // involved.
    QVERIFY(forged.write(QByteArray::fromHex("ffd8ffc0000b083e803e8001011100ffd9")) > 0);
    forged.close();
    // A found picture whose second frame header declares 450 x 49153 pixels.
    QVERIFY(QFile::copy(QStringLiteral(VARNEL_TEST_DATA "/jpeg-two-frame-headers.jpg"), Picture("two-frame-headers")));
    // A found picture: a frame header of 64 x 64 pixels without picture data.
    QVERIFY(QFile::copy(QStringLiteral(VARNEL_TEST_DATA "/jpeg-frame-header-without-scan.jpg"), Picture("no-scan")));

    // The model is read here once, so the first test does not carry the load.
    QVERIFY(facekit::LoadFaceModel(kDefaultModels.toStdString()));
}

void TestCameraPosition::faceFound_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QList<int>>("headArea");

    // clang-format off
    QTest::newRow("whole picture") << "astronaut" << QList<int>{0, 0, 100, 100};
    QTest::newRow("head area round the face") << "astronaut" << QList<int>{30, 10, 60, 40};
    QTest::newRow("picture rotated 12 degrees") << "astronaut-rotated" << QList<int>{20, 0, 80, 60};
    QTest::newRow("1920x1080 frame") << "astronaut-1920x1080" << QList<int>{40, 5, 60, 45};
    // clang-format on
}

void TestCameraPosition::faceFound()
{
    QFETCH(QString, picture);
    QFETCH(QList<int>, headArea);

    Quiet quiet;
    DriverMonitor engine = quiet.Engine();
    // With default options, so the model folder is the one read in initTestCase.
    const CameraPositionOutcome outcome = DetectCameraPosition(engine, Picture(picture), Area(headArea));
    QVERIFY2(outcome.success,
             qPrintable(QString("failure %1, code %2").arg(int(outcome.failure)).arg(outcome.engineCode)));
    QCOMPARE(outcome.failure, CameraPositionOutcome::Failure::None);
    // She looks into the camera.
    QVERIFY2(std::abs(outcome.yaw) <= 10, qPrintable(QString::number(outcome.yaw)));
    // The same limits of plus or minus 45 degrees that angleLimits accepts for pitch.
    QVERIFY(outcome.pitch >= -45 && outcome.pitch <= 45);
    // The 87-character rule is the first line the engine writes when its initialisation begins.
    QCOMPARE(quiet.lines.first(), QString(87, QLatin1Char('=')));
}

void TestCameraPosition::mirroredPictureFlipsYaw_data()
{
    QTest::addColumn<QString>("picture");

    // clang-format off
    QTest::newRow("512x512") << "astronaut";
    QTest::newRow("1920x1080") << "astronaut-1920x1080";
    // clang-format on
}

void TestCameraPosition::mirroredPictureFlipsYaw()
{
    QFETCH(QString, picture);

    Quiet quiet;
    // A separate engine for each picture, so neither detection runs on an engine that has already
    // seen the other picture.
    const HeadAreaPercent whole{0, 0, 100, 100};
    DriverMonitor first = quiet.Engine();
    const CameraPositionOutcome straight = DetectCameraPosition(first, Picture(picture), whole);
    DriverMonitor second = quiet.Engine();
    const CameraPositionOutcome mirrored = DetectCameraPosition(second, Picture(picture + "-mirrored"), whole);
    QVERIFY(straight.success && mirrored.success);
    const QString angles = QString("yaw %1 / %2, pitch %3 / %4")
                               .arg(straight.yaw)
                               .arg(mirrored.yaw)
                               .arg(straight.pitch)
                               .arg(mirrored.pitch);
    // The yaw must differ from 0, or the sign comparison would prove nothing; the mirrored picture
    // must give the opposite sign.
    QVERIFY2(straight.yaw != 0 && (straight.yaw > 0) != (mirrored.yaw > 0), qPrintable(angles));
    // The two magnitudes may differ by at most 2: yaw 7 and -6 pass, 7 and -3 fail.
    QVERIFY2(std::abs(straight.yaw + mirrored.yaw) <= 2, qPrintable(angles));
    QVERIFY2(std::abs(straight.pitch - mirrored.pitch) <= 2, qPrintable(angles));
}

void TestCameraPosition::pictureWithoutFace()
{
    Quiet quiet;
    DriverMonitor engine = quiet.Engine();
    const CameraPositionOutcome outcome =
        DetectCameraPosition(engine, Picture("coffee"), HeadAreaPercent{0, 0, 100, 100});
    QVERIFY(!outcome.success);
    QCOMPARE(outcome.failure, CameraPositionOutcome::Failure::NoFace);
    // -11 is also the code ProcessFrame returns for a frame without a face in tst_driver_monitor.
    QCOMPARE(outcome.engineCode, -11);
    QCOMPARE(QString(outcome.Message().key), QString("DETECTCAMPOSFAIL"));
    QCOMPARE(outcome.Text(), kNotDetected + "\nNo face was found in or around the head area.");

    // A head area away from the face finds none either.
    DriverMonitor again = quiet.Engine();
    const CameraPositionOutcome away =
        DetectCameraPosition(again, Picture("astronaut"), HeadAreaPercent{0, 75, 12, 100});
    QVERIFY(!away.success);
    QCOMPARE(away.failure, CameraPositionOutcome::Failure::NoFace);
}

void TestCameraPosition::failures_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("models");  // "default", "missing" or "corrupt"
    QTest::addColumn<int>("failure");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("lastLine");
    QTest::addColumn<QString>("reason");  // the second line of the box; %1 stands for the model folder

    const QString noPicture = "The picture cannot be read.";
    const QString package = "\nIt is installed with the package libdlib-data.";
    const int engine = int(CameraPositionOutcome::Failure::Engine);
    const int picture = int(CameraPositionOutcome::Failure::Picture);
    // clang-format off
    QTest::newRow("missing picture") << "nothing-here" << "default" << picture << 0 << "PSR_GetCategoryNum ret = 0, num = 3" << noPicture;
    QTest::newRow("PNG named .jpg") << "coffee-png" << "default" << picture << 0 << "PSR_GetCategoryNum ret = 0, num = 3" << noPicture;
    QTest::newRow("picture declaring 16000 x 16000") << "impossible-size" << "default" << picture << 0 << "PSR_GetCategoryNum ret = 0, num = 3" << noPicture;
    QTest::newRow("second frame header declaring 450 x 49153") << "two-frame-headers" << "default" << picture << 0 << "PSR_GetCategoryNum ret = 0, num = 3" << noPicture;
    QTest::newRow("frame header without picture data") << "no-scan" << "default" << picture << 0 << "PSR_GetCategoryNum ret = 0, num = 3" << noPicture;
    // A missing model gives -3 and ends the console at the closing rule, as the face model missing
    // row of tst_driver_monitor does.
    QTest::newRow("model folder missing") << "astronaut" << "missing" << engine << -3 << QString(87, '=') << "The face model is missing: %1/shape_predictor_68_face_landmarks.dat" + package;
    // A file that is not a model fails in the face part's Init with its own code -2, which the
    // engine reports as -7.
    QTest::newRow("model file corrupt") << "astronaut" << "corrupt" << engine << -7 << "[ERROR] PFID_Init Error. ErrorCode = -2" << "The face model cannot be read: %1/shape_predictor_68_face_landmarks.dat" + package;
    // clang-format on
}

void TestCameraPosition::failures()
{
    QFETCH(QString, picture);
    QFETCH(QString, models);
    QFETCH(int, failure);
    QFETCH(int, code);
    QFETCH(QString, lastLine);
    QFETCH(QString, reason);

    Quiet quiet;
    DriverMonitor engine = quiet.Engine();
    CameraPositionOptions options;
    // A folder that is never created.
    if (models == "missing") {
        options.modelFolder = m_dir.filePath("no-models");
    } else if (models == "corrupt") {
        QVERIFY(QDir(m_dir.path()).mkpath("corrupt"));
        QFile file(m_dir.filePath("corrupt/") + facekit::kLandmarkModelFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("This is not a landmark model.\n");
        file.close();
        options.modelFolder = m_dir.filePath("corrupt");
    }
    const CameraPositionOutcome outcome =
        DetectCameraPosition(engine, Picture(picture), HeadAreaPercent{0, 0, 100, 100}, options);
    QVERIFY(!outcome.success);
    QCOMPARE(int(outcome.failure), failure);
    QCOMPARE(outcome.engineCode, code);
    QCOMPARE(quiet.lines.last(), lastLine);
    QCOMPARE(QString(outcome.Message().key), QString("DETECTCAMPOSFAIL"));
    QCOMPARE(outcome.Text(), kNotDetected + "\n" + reason.arg(options.modelFolder));
}

void TestCameraPosition::messageText_data()
{
    using Failure = CameraPositionOutcome::Failure;
    QTest::addColumn<int>("failure");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("keys");     // the text as built from the language keys
    QTest::addColumn<QString>("english");  // the first line of the built-in text

    // The angle line that follows the success message, built from the yaw -12 and pitch 7 set in
    // messageText for the success row.
    const QString angles = QString("\nYaw = -12") + kDegree + " / Pitch = 7" + kDegree;
    // clang-format off
    QTest::newRow("detected") << int(Failure::None) << 0 << "" << "[MESSAGE/DETECTCAMPOSSUCCESS]" + angles << "The camera position was detected.";
    QTest::newRow("module missing") << int(Failure::Module) << 0 << "/opt/tool/libkit.so" << "[MESSAGE/DETECTCAMPOSFAIL]\n[MESSAGE/DETECTCAMPOSNOKIT] /opt/tool/libkit.so" << kNotDetected;
    QTest::newRow("model missing") << int(Failure::Engine) << -3 << "/m/model.dat" << "[MESSAGE/DETECTCAMPOSFAIL]\n[MESSAGE/DETECTCAMPOSNOMODEL] /m/model.dat\n[MESSAGE/DETECTCAMPOSPACKAGE] libdlib-data." << kNotDetected;
    QTest::newRow("model unreadable") << int(Failure::Engine) << -7 << "/m/model.dat" << "[MESSAGE/DETECTCAMPOSFAIL]\n[MESSAGE/DETECTCAMPOSBADMODEL] /m/model.dat\n[MESSAGE/DETECTCAMPOSPACKAGE] libdlib-data." << kNotDetected;
    // Codes the message has no own sentence for appear as a number followed by a full stop.
    QTest::newRow("driver-state part failed") << int(Failure::Engine) << -8 << "/m/model.dat" << "[MESSAGE/DETECTCAMPOSFAIL]\n[MESSAGE/DETECTCAMPOSKITFAIL] -8." << kNotDetected;
    QTest::newRow("picture") << int(Failure::Picture) << 0 << "" << "[MESSAGE/DETECTCAMPOSFAIL]\n[MESSAGE/DETECTCAMPOSPICTURE]" << kNotDetected;
    QTest::newRow("no face") << int(Failure::NoFace) << -11 << "" << "[MESSAGE/DETECTCAMPOSFAIL]\n[MESSAGE/DETECTCAMPOSNOFACE]" << kNotDetected;
    QTest::newRow("face analysis failed") << int(Failure::NoFace) << -9 << "" << "[MESSAGE/DETECTCAMPOSFAIL]\n[MESSAGE/DETECTCAMPOSFACEFAIL] -9." << kNotDetected;
    QTest::newRow("turned too far") << int(Failure::OutOfRange) << 0 << "" << "[MESSAGE/DETECTCAMPOSFAIL]\n[MESSAGE/DETECTCAMPOSRANGE]" << kNotDetected;
    // clang-format on
}

void TestCameraPosition::messageText()
{
    QFETCH(int, failure);
    QFETCH(int, code);
    QFETCH(QString, file);
    QFETCH(QString, keys);
    QFETCH(QString, english);

    // Built by hand without an engine, so each failure kind and code can be checked on its own.
    CameraPositionOutcome outcome;
    outcome.failure = CameraPositionOutcome::Failure(failure);
    outcome.success = outcome.failure == CameraPositionOutcome::Failure::None;
    outcome.engineCode = code;
    outcome.file = file;
    // Failures carry other angles than the success row, so a failure text that showed angles would
    // no longer match its row.
    outcome.yaw = outcome.success ? -12 : 5;
    outcome.pitch = outcome.success ? 7 : 3;
    QCOMPARE(QString(outcome.Message().section), QString("MESSAGE"));
    QCOMPARE(QString(outcome.Message().key), QString(outcome.success ? "DETECTCAMPOSSUCCESS" : "DETECTCAMPOSFAIL"));
    // The translator turns each language entry into "[section/key]", so the comparison checks
    // which keys are used and in which order, apart from their wording.
    QCOMPARE(outcome.Text([](const LangText& text) { return QString("[%1/%2]").arg(text.section, text.key); }), keys);

    // Every line of the built-in text says something.
    const QStringList lines = outcome.Text().split('\n');
    QCOMPARE(lines.first(), english);
    // The built-in text has one line for each line of keys, so no key is left without its English
    // text.
    QCOMPARE(lines.size(), keys.count('\n') + 1);
    for (const QString& line : lines)
        QVERIFY2(line.size() > 3 && !line.startsWith(' '), qPrintable(outcome.Text()));

    // The message box caption is a fixed language entry, apart from the outcome.
    QCOMPARE(QString(CameraPositionOutcome::kCaption.section), QString("ETC"));
    QCOMPARE(QString(CameraPositionOutcome::kCaption.key), QString("TXCONFIG"));
    QCOMPARE(QString(CameraPositionOutcome::kCaption.english), QString("Configuration Tool"));
}

void TestCameraPosition::angleLimits_data()
{
    QTest::addColumn<int>("yaw");
    QTest::addColumn<int>("pitch");
    QTest::addColumn<bool>("accepted");

    // clang-format off
    QTest::newRow("straight") << 0 << 0 << true;
    // The limits are inclusive: yaw up to 90 either way and pitch up to 45 either way pass, while
    // 91 and 46 fail.
    QTest::newRow("yaw 90, pitch -45") << 90 << -45 << true;
    QTest::newRow("yaw -90, pitch 45") << -90 << 45 << true;
    QTest::newRow("yaw 91") << 91 << 0 << false;
    QTest::newRow("yaw -91") << -91 << 0 << false;
    QTest::newRow("pitch 46") << 0 << 46 << false;
    QTest::newRow("pitch -46") << 0 << -46 << false;
    // kNoAngle in both angles is refused like an angle out of range.
    QTest::newRow("no estimate") << facekit::kNoAngle << facekit::kNoAngle << false;
    // clang-format on
}

void TestCameraPosition::angleLimits()
{
    QFETCH(int, yaw);
    QFETCH(int, pitch);
    QFETCH(bool, accepted);

    // The fake reports one face in the middle of the 640 x 480 frame, although the coffee picture
    // shows none, so only the angles decide.
    auto script = std::make_shared<FakeFaceScript>();
    facekit::FaceRecord face = FakeFace(280, 200, 359, 279);
    face.yaw = yaw;
    face.pitch = pitch;
    script->faces = {face};
    Quiet quiet;
    DriverMonitor engine = quiet.Engine(std::make_unique<FakeFacePart>(script));

    const CameraPositionOutcome outcome =
        DetectCameraPosition(engine, Picture("coffee"), HeadAreaPercent{30, 30, 70, 70});
    QCOMPARE(outcome.success, accepted);
    // Five DetectFace calls for one picture, accepted or not; fifthPassDecides shows that only the
    // fifth answer counts.
    QCOMPARE(script->detectCalls, 5);
    if (accepted) {
        QCOMPARE(outcome.yaw, yaw);
        QCOMPARE(outcome.pitch, pitch);
        QCOMPARE(QString(outcome.Message().key), QString("DETECTCAMPOSSUCCESS"));
    } else {
        QCOMPARE(outcome.failure, CameraPositionOutcome::Failure::OutOfRange);
        QCOMPARE(QString(outcome.Message().key), QString("DETECTCAMPOSFAIL"));
    }
}

void TestCameraPosition::fifthPassDecides_data()
{
    QTest::addColumn<QList<int>>("facesOnCall");
    QTest::addColumn<bool>("accepted");

    // clang-format off
    QTest::newRow("every pass") << QList<int>{1, 1, 1, 1, 1} << true;
    // The first four passes find nothing and the outcome still succeeds.
    QTest::newRow("only the fifth") << QList<int>{0, 0, 0, 0, 1} << true;
    // Four passes with a face do not help when the fifth finds none.
    QTest::newRow("all but the fifth") << QList<int>{1, 1, 1, 1, 0} << false;
    // clang-format on
}

void TestCameraPosition::fifthPassDecides()
{
    QFETCH(QList<int>, facesOnCall);
    QFETCH(bool, accepted);

    auto script = std::make_shared<FakeFaceScript>();
    facekit::FaceRecord face = FakeFace(280, 200, 359, 279);
    face.yaw = 21;
    face.pitch = -9;
    script->faces = {face};
    script->facesOnCall.assign(facesOnCall.begin(), facesOnCall.end());
    Quiet quiet;
    DriverMonitor engine = quiet.Engine(std::make_unique<FakeFacePart>(script));

    const CameraPositionOutcome outcome =
        DetectCameraPosition(engine, Picture("coffee"), HeadAreaPercent{30, 30, 70, 70});
    QCOMPARE(outcome.success, accepted);
    if (accepted) {
        QCOMPARE(outcome.yaw, 21);
        QCOMPARE(outcome.pitch, -9);
    } else {
        // The fifth pass without a face gives the same outcome as a picture without a face.
        QCOMPARE(outcome.failure, CameraPositionOutcome::Failure::NoFace);
        QCOMPARE(outcome.engineCode, -11);
    }
}

void TestCameraPosition::engineSetUp()
{
    auto script = std::make_shared<FakeFaceScript>();
    script->faces = {FakeFace(280, 200, 359, 279)};
    Quiet quiet;
    DriverMonitor engine = quiet.Engine(std::make_unique<FakeFacePart>(script));
    CameraPositionOptions options;
    // A folder that does not exist, which the fake part accepts; the test only checks that it
    // reaches Load.
    options.modelFolder = "/opt/models";

    QVERIFY(
        DetectCameraPosition(engine, Picture("astronaut-1920x1080"), HeadAreaPercent{40, 30, 60, 70}, options).success);
    QCOMPARE(script->loadedFolder, std::string("/opt/models"));
    // Minimum face width 50 and a single face, with srcMax taken from the picture's own 1920 x
    // 1080 size.
    QCOMPARE(script->config.minFaceWidth, 50);
    QCOMPARE(script->config.maxFaceNum, 1);
    QCOMPARE(script->config.srcMaxWidth, 1920);
    QCOMPARE(script->config.srcMaxHeight, 1080);
    // The widened head area on the 640 x 480 frame, and the size of the picture it was squashed from.
    QVERIFY(script->regionGiven);
    // The same region searchRegion expects for the head area {40, 30, 60, 70} on a 640 x 480
    // frame.
    QCOMPARE(QList<int>({script->region.left, script->region.top, script->region.right, script->region.bottom}),
             (QList<int>{128, 48, 511, 431}));
    // The part works on a 640 x 480 frame squashed from the picture, while the picture's own size
    // travels with it.
    QCOMPARE(script->image.width, 640);
    QCOMPARE(script->image.height, 480);
    QCOMPARE(script->image.sourceWidth, 1920);
    QCOMPARE(script->image.sourceHeight, 1080);
    QCOMPARE(quiet.lines.mid(1, 4),
             (QStringList{"[PUX_DMS] Initialize m_Enable(face, psr, parts)=(1,1,1)",
                          "[PUX_DMS] Initialize m_Enable(gaze, age, feature)=(1,1,1)", "          srcMax=1920 x 1080",
                          "          minFaceWidth=50, maxFaceNum=1"}));

    // Only the head area and the model folder come from the arguments; the other fields are fixed.
    const DriverMonitorConfig config = CameraPositionConfig(HeadAreaPercent{1, 2, 3, 4}, "/opt/models");
    for (const DriverMonitorAlarmBlock& block : config.alarm) {
        QCOMPARE(block.enable, 1);
        QCOMPARE(block.threshold, 30);
        QCOMPARE(block.seconds, 0);
    }
    QCOMPARE(QList<int>({config.headLeft, config.headTop, config.headRight, config.headBottom}),
             (QList<int>{1, 2, 3, 4}));
    QCOMPARE(config.yawOffset, 0);
    QCOMPARE(config.pitchOffset, 0);
    QCOMPARE(config.autoCalibration, uint8_t(0));
}

void TestCameraPosition::repeatedFrameReusesDetection()
{
    // The face part answers a frame it has just analysed from its last detection; new pixels in the same
    // buffer, or another region, are analysed afresh.
    const QImage astronaut = QImage(Picture("astronaut")).convertToFormat(QImage::Format_Grayscale8).scaled(640, 480);
    std::vector<uint8_t> pixels(640 * 480);
    // Copied row by row, because a QImage row can hold more bytes than its width; the vector keeps
    // the rows back to back.
    for (int y = 0; y < 480; ++y)
        std::copy_n(astronaut.constScanLine(y), 640, pixels.begin() + y * 640);
    facekit::Image image;
    // The Image points into the vector, so the later fill changes what the part sees without a new
    // Image.
    image.pixels = pixels.data();
    image.width = 640;
    image.height = 480;

    std::unique_ptr<facekit::FacePart> part = facekit::MakeFacePart();
    QCOMPARE(part->Load(kDefaultModels.toStdString()), 0);
    facekit::FaceConfig config;
    config.minFaceWidth = 50;
    config.maxFaceNum = 1;
    QCOMPARE(part->Init(config), 0);

    facekit::FaceResult first;
    // The first call on this frame finds the single face, with minFaceWidth 50 and maxFaceNum 1.
    QCOMPARE(part->DetectFace(image, nullptr, first), 0);
    QCOMPARE(first.count, 1);
    facekit::FaceResult again;
    // The same frame and no region again: the part answers from its last detection, with the same
    // box.
    QCOMPARE(part->DetectFace(image, nullptr, again), 0);
    QCOMPARE(again.count, 1);
    QCOMPARE(QList<int>({again.faces[0].box.left, again.faces[0].box.top, again.faces[0].box.right,
                         again.faces[0].box.bottom}),
             QList<int>({first.faces[0].box.left, first.faces[0].box.top, first.faces[0].box.right,
                         first.faces[0].box.bottom}));

    // A 160 x 120 region in the bottom-left corner away from the face; another region means a
    // fresh analysis, which finds none.
    const facekit::Box corner{0, 360, 159, 479};
    facekit::FaceResult elsewhere;
    QCOMPARE(part->DetectFace(image, &corner, elsewhere), 0);
    QCOMPARE(elsewhere.count, 0);

    // The same buffer and size, so only the pixel contents tell this frame from the last.
    std::fill(pixels.begin(), pixels.end(), uint8_t(128));
    facekit::FaceResult blank;
    QCOMPARE(part->DetectFace(image, nullptr, blank), 0);
    QCOMPARE(blank.count, 0);
}

void TestCameraPosition::modelReadOnce()
{
    // Every detection above shared the model read in initTestCase.
    const std::string folder = kDefaultModels.toStdString();
    // One read for this folder across the whole executable, including the detections through real
    // engines above.
    QCOMPARE(facekit::FaceModelReads(folder), 1);
    QVERIFY(facekit::FaceModelReady(folder));
    // A folder that was never loaded is not ready.
    QVERIFY(!facekit::FaceModelReady(m_dir.filePath("no-models").toStdString()));
    // So does a load on another thread at the same time as this one (as the tool's background load).
    std::future<bool> other = std::async(std::launch::async, [folder] { return facekit::LoadFaceModel(folder); });
    // Both loads return true and the count stays 1, so the concurrent load did not read the model
    // again.
    QVERIFY(facekit::LoadFaceModel(folder));
    QVERIFY(other.get());
    QCOMPARE(facekit::FaceModelReads(folder), 1);
}

QTEST_GUILESS_MAIN(TestCameraPosition)
#include "tst_camera_position.moc"
