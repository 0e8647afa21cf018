// The driver-monitoring engine's own rules, over scripted face and driver-state parts and a fake clock:
// start-up lines and error codes, the search region, the choice of face, the result record, smoothing and the
// alarm timers.

#include "FakeFaceKit.h"
#include "facekit/DriverMonitor.h"

#include <QTest>

#include <climits>
#include <vector>

namespace {

// An engine over fakes, with a clock the test moves and a console it reads.
struct Rig {
    // Shared with the fakes, so the test can change what they report after the engine has been
    // built.
    std::shared_ptr<FakeFaceScript> face = std::make_shared<FakeFaceScript>();
    std::shared_ptr<FakeStateScript> state = std::make_shared<FakeStateScript>();
    // The clock the engine reads is this field, so a test moves time by assigning it; it starts at
    // 1000 ms.
    uint32_t now = 1000;
    QStringList console;
    // Declared after face, state, now and console, so those exist before the engine is built with
    // them; moving the engine up would hand it fakes and captures not yet built.
    DriverMonitor engine{std::make_unique<FakeFacePart>(face), std::make_unique<FakeDriverStatePart>(state),
                         [this] { return now; }, [this](std::string_view line) {
                             console << QString::fromUtf8(line.data(), static_cast<int>(line.size()));
                         }};
    // A grey 640 x 480 frame of value 128.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 480, 128);
    // Width, height, then the source size, which stays 0 unless a test sets it, as
    // processFrame_fillsResult does with 1920 x 1080.
    int32_t frameSize[4] = {640, 480, 0, 0};

    static DriverMonitorConfig Config()
    {
        DriverMonitorConfig config{};
        // Every alarm block enabled with threshold 30 and 0 seconds, the same values
        // CameraPositionConfig uses.
        for (DriverMonitorAlarmBlock& block : config.alarm)
            block = {1, 30, 0};
        config.gaze = config.ageGender = config.feature = 1;
        config.srcMax.width = 1920;
        config.srcMax.height = 1080;
        config.minFaceWidth = 50;
        config.maxFaceNum = 1;
        config.dictionaryFolder = "./models";
        return config;
    }

    // Returns the engine's code; result keeps its old fields when the frame fails.
    int Process(DriverMonitorResult& result) { return engine.ProcessFrame(pixels.data(), frameSize, result); }
};

QString Rule()
{
    return QString(87, QLatin1Char('='));
}

using Box = DriverMonitorBox;

QList<int> BoxList(const Box& b)
{
    return {b.left, b.top, b.right, b.bottom};
}

// Sentinel in smoothing sequences: a frame without a face.
constexpr int kNoFace = INT_MIN;

}  // namespace

class TestDriverMonitor : public QObject {
    Q_OBJECT

private slots:
    void initialize_printsSwitches_data();
    void initialize_printsSwitches();
    void initialize_failures_data();
    void initialize_failures();
    void initialize_missingModelWithRealPart();
    void initialize_passesConfigurationToParts();

    void searchRegion_data();
    void searchRegion();
    void chosenFace_data();
    void chosenFace();
    void chosenFace_moreFacesThanRoom();
    void driverStateBox_data();
    void driverStateBox();
    void scores_data();
    void scores();
    void processFrame_failures_data();
    void processFrame_failures();
    void processFrame_fillsResult();
    void processFrame_onlyEnabledAnalyses();

    void smoothing_data();
    void smoothing();
    void smoothing_noFaceKeepsFieldsAndRestarts();

    void alarm_conditions_data();
    void alarm_conditions();
    void alarm_timerRunsForItsSeconds();
    void alarm_noFaceLeavesTimers();
    void alarm_survivesClockWrap();
};

// ---------------------------------------------------------------------------------------------------------
// Initialisation

void TestDriverMonitor::initialize_printsSwitches_data()
{
    // One enable value per alarm block; a nonzero value counts as on, as the row using 2 shows.
    QTest::addColumn<QList<int>>("enables");  // alarm blocks 0 .. 3
    QTest::addColumn<int>("gaze");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QString>("secondLine");

    // clang-format off
    QTest::newRow("all blocks") << QList<int>{1, 1, 1, 1} << 1 << "(1,1,1)" << "(1,1,1)";
    // Block 0 or block 1 turns on the face and the facial parts; blocks 2 and 3 turn on the
    // driver-state part, and any enabled block turns on the face.
    QTest::newRow("drowsiness only") << QList<int>{1, 0, 0, 0} << 1 << "(1,0,1)" << "(1,1,1)";
    QTest::newRow("distraction, no gaze") << QList<int>{0, 1, 0, 0} << 0 << "(1,0,1)" << "(0,1,1)";
    // Without facial parts, gaze, age and feature are printed as 0 even though gaze is switched
    // on.
    QTest::newRow("driver state only") << QList<int>{0, 0, 1, 0} << 1 << "(1,1,0)" << "(0,0,0)";
    QTest::newRow("category 1 only") << QList<int>{0, 0, 0, 2} << 1 << "(1,1,0)" << "(0,0,0)";
    QTest::newRow("nothing") << QList<int>{0, 0, 0, 0} << 1 << "(0,0,0)" << "(0,0,0)";
    // clang-format on
}

void TestDriverMonitor::initialize_printsSwitches()
{
    QFETCH(QList<int>, enables);
    QFETCH(int, gaze);
    QFETCH(QString, firstLine);
    QFETCH(QString, secondLine);

    Rig rig;
    DriverMonitorConfig config = Rig::Config();
    for (int i = 0; i < 4; ++i)
        config.alarm[i].enable = enables[i];
    config.gaze = gaze;
    QCOMPARE(rig.engine.Initialize(config), 0);

    // Seven lines: a rule, the two switch lines, the two settings lines, a closing rule and the
    // category count from the driver-state part.
    const QStringList expected{Rule(),
                               "[PUX_DMS] Initialize m_Enable(face, psr, parts)=" + firstLine,
                               "[PUX_DMS] Initialize m_Enable(gaze, age, feature)=" + secondLine,
                               "          srcMax=1920 x 1080",
                               "          minFaceWidth=50, maxFaceNum=1",
                               Rule(),
                               "PSR_GetCategoryNum ret = 0, num = 3"};
    QCOMPARE(rig.console, expected);
}

void TestDriverMonitor::initialize_failures_data()
{
    QTest::addColumn<int>("faceLoad");
    QTest::addColumn<int>("faceInit");
    QTest::addColumn<int>("stateLoad");
    QTest::addColumn<int>("stateInit");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("lastLine");

    // clang-format off
    QTest::newRow("face model missing") << -1 << 0 << 0 << 0 << -3 << Rule();
    // A failing Init adds an error line carrying the part's own code, while a failing Load stops
    // at the closing rule, so the engine maps part failures to -3, -4, -7 or -8.
    QTest::newRow("face part fails") << 0 << -21 << 0 << 0 << -7 << "[ERROR] PFID_Init Error. ErrorCode = -21";
    QTest::newRow("driver-state model missing") << 0 << 0 << -1 << 0 << -4 << Rule();
    QTest::newRow("driver-state part fails") << 0 << 0 << 0 << -6 << -8 << "[ERROR] PSR_Init Error. ErrorCode = -6";
    // clang-format on
}

void TestDriverMonitor::initialize_failures()
{
    QFETCH(int, faceLoad);
    QFETCH(int, faceInit);
    QFETCH(int, stateLoad);
    QFETCH(int, stateInit);
    QFETCH(int, code);
    QFETCH(QString, lastLine);

    Rig rig;
    rig.face->loadCode = faceLoad;
    rig.face->initCode = faceInit;
    rig.state->loadCode = stateLoad;
    rig.state->initCode = stateInit;
    QCOMPARE(rig.engine.Initialize(Rig::Config()), code);
    // Six lines when a model fails to load, seven when an Init error line follows the rule.
    QCOMPARE(rig.console.size(), lastLine == Rule() ? 6 : 7);
    QCOMPARE(rig.console.last(), lastLine);

    // A failed engine analyses nothing and is released cleanly.
    DriverMonitorResult result{};
    rig.face->faces = {};
    // The failed engine still refuses to process frames, and after Release it returns -1.
    QVERIFY(rig.Process(result) != 0);
    rig.engine.Release();
    QCOMPARE(rig.Process(result), -1);
}

void TestDriverMonitor::initialize_missingModelWithRealPart()
{
    QStringList console;
    // Null parts and clock give the engine its real parts, so the missing folder fails like the
    // scripted face model missing row.
    DriverMonitor engine(nullptr, nullptr, nullptr,
                         [&](std::string_view line) { console << QString::fromUtf8(line.data(), int(line.size())); });
    DriverMonitorConfig config = Rig::Config();
    config.dictionaryFolder = "/nonexistent/models";
    QCOMPARE(engine.Initialize(config), -3);
    QCOMPARE(console.size(), 6);
    QCOMPARE(console.first(), Rule());
}

void TestDriverMonitor::initialize_passesConfigurationToParts()
{
    Rig rig;
    DriverMonitorConfig config = Rig::Config();
    config.minFaceWidth = 64;
    config.maxFaceNum = 3;
    // kitOption reaches the face part as its config option.
    config.kitOption = 7;
    QCOMPARE(rig.engine.Initialize(config), 0);
    QCOMPARE(rig.face->loadedFolder, std::string("./models"));
    QCOMPARE(rig.face->config.minFaceWidth, 64);
    QCOMPARE(rig.face->config.maxFaceNum, 3);
    QCOMPARE(rig.face->config.option, 7);
    QCOMPARE(rig.face->config.srcMaxWidth, 1920);

    // An empty folder means the current one.
    Rig other;
    // Cleared to test the empty folder, which the face part receives as ".".
    config.dictionaryFolder.clear();
    QCOMPARE(other.engine.Initialize(config), 0);
    QCOMPARE(other.face->loadedFolder, std::string("."));
}

// ---------------------------------------------------------------------------------------------------------
// One frame

void TestDriverMonitor::searchRegion_data()
{
    QTest::addColumn<QList<int>>("headArea");
    QTest::addColumn<QList<int>>("frame");
    QTest::addColumn<bool>("regionGiven");
    QTest::addColumn<QList<int>>("region");

    // clang-format off
    QTest::newRow("no head area") << QList<int>{0, 0, 0, 0} << QList<int>{640, 480} << false << QList<int>{0, 0, 639, 479};
    // Regions are in frame pixels with inclusive right and bottom edges, so the whole 640 x 480
    // frame is {0, 0, 639, 479}; the no head area row shows that an all-zero head area gives the
    // part no region while the result still holds the whole frame.
    QTest::newRow("centre box") << QList<int>{40, 30, 60, 70} << QList<int>{640, 480} << true << QList<int>{128, 48, 511, 431};
    QTest::newRow("wide box reaches the edges") << QList<int>{10, 10, 90, 90} << QList<int>{640, 480} << true << QList<int>{0, 0, 639, 479};
    QTest::newRow("fractions truncate") << QList<int>{33, 17, 66, 51} << QList<int>{640, 480} << true << QList<int>{0, 0, 632, 325};
    QTest::newRow("odd height halves toward zero") << QList<int>{45, 21, 55, 52} << QList<int>{1920, 1080} << true << QList<int>{672, 64, 1247, 722};
    // clang-format on
}

void TestDriverMonitor::searchRegion()
{
    QFETCH(QList<int>, headArea);
    QFETCH(QList<int>, frame);
    QFETCH(bool, regionGiven);
    QFETCH(QList<int>, region);

    Rig rig;
    DriverMonitorConfig config = Rig::Config();
    config.headLeft = headArea[0];
    config.headTop = headArea[1];
    config.headRight = headArea[2];
    config.headBottom = headArea[3];
    QCOMPARE(rig.engine.Initialize(config), 0);
    rig.pixels.assign(static_cast<size_t>(frame[0] * frame[1]), 0);
    rig.frameSize[0] = frame[0];
    rig.frameSize[1] = frame[1];

    // The region is stored even when no face is found.
    DriverMonitorResult result{};
    // The face script is empty, so the frame ends with -11 after the search region has been
    // written.
    QCOMPARE(rig.Process(result), -11);
    QCOMPARE(rig.face->regionGiven, regionGiven);
    if (regionGiven)
        QCOMPARE(QList<int>({rig.face->region.left, rig.face->region.top, rig.face->region.right,
                             rig.face->region.bottom}),
                 region);
    QCOMPARE(BoxList(result.searchRegion), region);
}

void TestDriverMonitor::chosenFace_data()
{
    QTest::addColumn<QList<QList<int>>>("faces");
    QTest::addColumn<int>("chosen");

    // clang-format off
    QTest::newRow("one face") << QList<QList<int>>{{100, 100, 199, 199}} << 0;
    // Centres (49, 49), (329, 249) and (569, 429); the second lies nearest the frame centre (320,
    // 240).
    QTest::newRow("second nearer the centre") << QList<QList<int>>{{0, 0, 99, 99}, {280, 200, 379, 299}, {500, 380, 639, 479}} << 1;
    // Centres (270, 240) and (370, 240): both 50 from (320, 240).
    QTest::newRow("equal distance, first wins") << QList<QList<int>>{{220, 190, 320, 290}, {320, 190, 420, 290}} << 0;
    // Centre halves truncate: (301 + 340) / 2 = 320 exactly on the centre.
    QTest::newRow("integer centre") << QList<QList<int>>{{300, 200, 339, 279}, {301, 201, 340, 280}} << 1;
    // clang-format on
}

void TestDriverMonitor::chosenFace()
{
    QFETCH(QList<QList<int>>, faces);
    QFETCH(int, chosen);

    Rig rig;
    for (int i = 0; i < faces.size(); ++i) {
        facekit::FaceRecord face = FakeFace(faces[i][0], faces[i][1], faces[i][2], faces[i][3]);
        // Each face gets its own yaw, 10, 20, 30 and so on, so result.yaw shows which face was
        // chosen.
        face.yaw = 10 * (i + 1);
        rig.face->faces.push_back(face);
    }
    QCOMPARE(rig.engine.Initialize(Rig::Config()), 0);
    DriverMonitorResult result{};
    QCOMPARE(rig.Process(result), 0);

    QCOMPARE(BoxList(result.face), faces[chosen]);
    QCOMPARE(result.yaw, 10 * (chosen + 1));
    // Analyses ran on the chosen face only; the others are listed in the kit's order.
    QCOMPARE(rig.face->analyses.front(), "parts@" + std::to_string(faces[chosen][0]));
    QCOMPARE(result.otherFaceCount, static_cast<int>(faces.size()) - 1);
    int other = 0;
    // The other faces keep the order the kit reported, with the chosen one left out.
    for (int i = 0; i < faces.size(); ++i) {
        if (i != chosen)
            QCOMPARE(BoxList(result.otherFaces[other++]), faces[i]);
    }
}

void TestDriverMonitor::chosenFace_moreFacesThanRoom()
{
    // The kit claims more faces than its result holds; the list of other faces has room for five.
    Rig rig;
    // kMaxFaces faces in a row along the top, then face 5 is replaced by one at the centre.
    for (int i = 0; i < facekit::kMaxFaces; ++i)
        rig.face->faces.push_back(FakeFace(10 * i, 0, 10 * i + 60, 60));
    // At index 5, just past the five kept in the list of other faces, so the kept ones are faces 0
    // to 4 and their left edges are 0, 10, 20, 30 and 40.
    rig.face->faces[5] = FakeFace(290, 210, 349, 269);  // at the centre
    rig.face->reportedCount = 40;
    QCOMPARE(rig.engine.Initialize(Rig::Config()), 0);

    DriverMonitorResult result{};
    QCOMPARE(rig.Process(result), 0);
    QCOMPARE(BoxList(result.face), (QList<int>{290, 210, 349, 269}));
    // Capped at the room even though the kit claims 40 faces.
    QCOMPARE(result.otherFaceCount, DriverMonitorResult::kOtherFaceRoom);
    for (int i = 0; i < DriverMonitorResult::kOtherFaceRoom; ++i)
        QCOMPARE(result.otherFaces[i].left, 10 * i);
    // The record after the list is untouched.
    QCOMPARE(BoxList(result.driverStateBox), (QList<int>{230, 180, 409, 299}));
}

void TestDriverMonitor::driverStateBox_data()
{
    QTest::addColumn<QList<int>>("face");
    QTest::addColumn<QList<int>>("box");

    // clang-format off
    QTest::newRow("clipped at the top left") << QList<int>{100, 50, 199, 149} << QList<int>{0, 0, 299, 199};
    QTest::newRow("inside the frame") << QList<int>{300, 200, 339, 239} << QList<int>{260, 180, 379, 259};
    QTest::newRow("clipped at the bottom right") << QList<int>{560, 400, 639, 479} << QList<int>{480, 360, 639, 479};
    // Face 200 to 300 is 101 wide; half the width truncates to 50 and the box reaches two halves
    // past each side, giving 100 to 400; the height of 101 halves to 50, giving 150 to 350.
    QTest::newRow("odd width halves toward zero") << QList<int>{200, 200, 300, 300} << QList<int>{100, 150, 400, 350};
    // The row using -1 shows that a box of -1 values passes through without widening or clipping.
    QTest::newRow("no box passes unchanged") << QList<int>{-1, -1, -1, -1} << QList<int>{-1, -1, -1, -1};
    // clang-format on
}

void TestDriverMonitor::driverStateBox()
{
    QFETCH(QList<int>, face);
    QFETCH(QList<int>, box);

    Rig rig;
    rig.face->faces = {FakeFace(face[0], face[1], face[2], face[3])};
    QCOMPARE(rig.engine.Initialize(Rig::Config()), 0);
    DriverMonitorResult result{};
    QCOMPARE(rig.Process(result), 0);
    // The box in the result is the one the driver-state part was given.
    QCOMPARE(BoxList(result.driverStateBox), box);
    QCOMPARE(QList<int>({rig.state->box.left, rig.state->box.top, rig.state->box.right, rig.state->box.bottom}),
             box);
}

void TestDriverMonitor::scores_data()
{
    QTest::addColumn<int>("categories");
    QTest::addColumn<QList<int>>("entryCategories");
    QTest::addColumn<QList<double>>("entryScores");
    QTest::addColumn<int>("claimed");  // -1: the number written
    QTest::addColumn<QList<int>>("scores");

    // The result's scores start as 7, 7, 7.
    // clang-format off
    QTest::newRow("three categories") << 3 << QList<int>{0, 1, 2} << QList<double>{0.5, 0.254, 0.996} << -1 << QList<int>{50, 25, 100};
    // Each entry writes the score of the category it names: category 2 gets 0.1 as 10, category 0
    // gets 0.2 as 20.
    QTest::newRow("entries name their category") << 3 << QList<int>{2, 0, 1} << QList<double>{0.1, 0.2, 0.3} << -1 << QList<int>{20, 30, 10};
    // Five categories give room for five entries, yet only the first three entries change the
    // scores.
    QTest::newRow("only the first three entries") << 5 << QList<int>{0, 1, 2, 1, 0} << QList<double>{0.1, 0.2, 0.3, 0.9, 0.9} << -1 << QList<int>{10, 20, 30};
    QTest::newRow("one entry returned") << 3 << QList<int>{1} << QList<double>{0.4} << -1 << QList<int>{7, 40, 7};
    // The part claims 3 entries but room 1 lets only one be written, and only that one is read:
    // 0.6 for category 2 becomes 60.
    QTest::newRow("part claims more than the room") << 1 << QList<int>{2, 0, 1} << QList<double>{0.6, 0.7, 0.8} << 3 << QList<int>{7, 7, 60};
    // Room 0: nothing is read and every score keeps its 7.
    QTest::newRow("no categories") << 0 << QList<int>{0, 1, 2} << QList<double>{0.6, 0.7, 0.8} << 3 << QList<int>{7, 7, 7};
    // Entries naming category 3 or -1 are skipped; only category 0 is written.
    QTest::newRow("unknown category ignored") << 3 << QList<int>{3, -1, 0} << QList<double>{0.6, 0.7, 0.8} << -1 << QList<int>{80, 7, 7};
    // clang-format on
}

void TestDriverMonitor::scores()
{
    QFETCH(int, categories);
    QFETCH(QList<int>, entryCategories);
    QFETCH(QList<double>, entryScores);
    QFETCH(int, claimed);
    QFETCH(QList<int>, scores);

    Rig rig;
    rig.face->faces = {FakeFace(300, 200, 359, 259)};
    rig.state->categories = categories;
    for (int i = 0; i < entryCategories.size(); ++i)
        rig.state->entries.push_back({entryCategories[i], static_cast<float>(entryScores[i])});
    if (claimed >= 0)
        rig.state->claimedCount = claimed;
    QCOMPARE(rig.engine.Initialize(Rig::Config()), 0);
    QCOMPARE(rig.console.last(), QString("PSR_GetCategoryNum ret = 0, num = %1").arg(categories));

    DriverMonitorResult result{};
    // Preset to 7 so that scores the frame does not write show up in the comparison.
    for (int32_t& s : result.score)
        s = 7;
    QCOMPARE(rig.Process(result), 0);
    // The room Recognize receives is the category count reported at start-up.
    QCOMPARE(rig.state->room, categories);
    QCOMPARE(QList<int>(std::begin(result.score), std::end(result.score)), scores);
}

void TestDriverMonitor::processFrame_failures_data()
{
    QTest::addColumn<bool>("faceOn");
    QTest::addColumn<int>("detectCode");
    QTest::addColumn<int>("faces");
    QTest::addColumn<int>("recognizeCode");
    QTest::addColumn<int>("code");

    // clang-format off
    QTest::newRow("every alarm off") << false << 0 << 1 << 0 << -1;
    // The face part's own code -4 becomes the engine's -9.
    QTest::newRow("detection fails") << true << -4 << 1 << 0 << -9;
    // A frame without a face returns -11; a failing driver-state part gives -10 whatever its own
    // code is.
    QTest::newRow("no face") << true << 0 << 0 << 0 << -11;
    QTest::newRow("driver state fails") << true << 0 << 1 << -2 << -10;
    // clang-format on
}

void TestDriverMonitor::processFrame_failures()
{
    QFETCH(bool, faceOn);
    QFETCH(int, detectCode);
    QFETCH(int, faces);
    QFETCH(int, recognizeCode);
    QFETCH(int, code);

    Rig rig;
    DriverMonitorConfig config = Rig::Config();
    if (!faceOn) {
        for (DriverMonitorAlarmBlock& block : config.alarm)
            block.enable = 0;
    }
    rig.face->detectCode = detectCode;
    for (int i = 0; i < faces; ++i)
        rig.face->faces.push_back(FakeFace(300, 200, 359, 259));
    rig.state->recognizeCode = recognizeCode;
    QCOMPARE(rig.engine.Initialize(config), 0);

    // A failed frame leaves what the previous frame wrote.
    DriverMonitorResult result{};
    result.face = {1, 2, 3, 4};
    result.yaw = 17;
    QCOMPARE(rig.Process(result), code);
    // With every alarm off, the frame returns -1 before the face part is called.
    QCOMPARE(rig.face->detectCalls, faceOn ? 1 : 0);
    // Box and yaw from before the call stay as they were in every failing row.
    QCOMPARE(BoxList(result.face), (QList<int>{1, 2, 3, 4}));
    QCOMPARE(result.yaw, 17);
}

void TestDriverMonitor::processFrame_fillsResult()
{
    Rig rig;
    rig.frameSize[2] = 1920;
    rig.frameSize[3] = 1080;
    facekit::FaceRecord face = FakeFace(300, 200, 359, 259);
    face.yaw = 12;
    face.pitch = -8;
    face.roll = 3;
    face.gazeYaw = 20;
    face.gazePitch = 15;
    face.age = 41;
    face.gender = 1;
    face.landmarks[0][0] = 305;
    face.landmarks[0][1] = 210;
    face.landmarks[82][0] = facekit::kNoPoint;
    face.faceStateRaw[0] = 10000;
    face.faceStateRaw[1] = 99;
    face.drowsiness[0] = 2.9f;
    face.drowsiness[1] = -1.5f;
    face.drowsiness[2] = 30.0f;
    face.faceState[1] = 5;
    face.faceStateExtra[3] = 9;
    rig.face->faces = {face};

    DriverMonitorConfig config = Rig::Config();
    config.yawOffset = 5;
    config.pitchOffset = -3;
    QCOMPARE(rig.engine.Initialize(config), 0);
    // The face part receives 2500 ms, the time passed since Initialize read the clock.
    rig.now += 2500;
    DriverMonitorResult result{};
    QCOMPARE(rig.Process(result), 0);

    // The frame and its source size reach the kit.
    QCOMPARE(rig.face->image.width, 640);
    QCOMPARE(rig.face->image.height, 480);
    QCOMPARE(rig.face->image.sourceWidth, 1920);
    QCOMPARE(rig.face->image.sourceHeight, 1080);
    QCOMPARE(rig.face->elapsedMs, 2500);

    QCOMPARE(BoxList(result.face), (QList<int>{300, 200, 359, 259}));
    // The yaw offset is subtracted: 12 - 5 = 7; the pitch offset likewise, -8 - (-3) = -5.
    QCOMPARE(result.yaw, 7);
    QCOMPARE(result.pitch, -5);
    QCOMPARE(result.roll, 3);
    // The yaw offset is subtracted from the gaze yaw too, 20 - 5 = 15, while the gaze pitch of 15
    // is left as it is.
    QCOMPARE(result.gazeYaw, 15);
    QCOMPARE(result.gazePitch, 15);
    QCOMPARE(result.age, 41);
    QCOMPARE(result.gender, 1);
    QCOMPARE(result.landmarks[0][0], 305);
    QCOMPARE(result.landmarks[0][1], 210);
    QCOMPARE(result.landmarks[82][0], facekit::kNoPoint);
    QCOMPARE(result.statePercent[0], 50);
    QCOMPARE(result.statePercent[1], 0);
    // Drowsiness values are truncated toward zero: 2.9 gives 2 and -1.5 gives -1.
    QCOMPARE(result.drowsiness[0], 2);
    QCOMPARE(result.drowsiness[1], -1);
    QCOMPARE(result.drowsiness[2], 30);
    QCOMPARE(result.faceState[1], 5);
    QCOMPARE(result.faceStateExtra[3], 9);
    QCOMPARE(result.otherFaceCount, 0);
}

void TestDriverMonitor::processFrame_onlyEnabledAnalyses()
{
    // Driver-state alarms only: no facial parts, so no direction, gaze, age or feature, and their result
    // fields stay as they were.
    Rig rig;
    facekit::FaceRecord face = FakeFace(300, 200, 359, 259);
    face.gazeYaw = 20;
    face.age = 41;
    rig.face->faces = {face};
    DriverMonitorConfig config = Rig::Config();
    // Only blocks 2 and 3 stay on, so the facial parts are off while the driver-state part still
    // runs.
    config.alarm[0].enable = 0;
    config.alarm[1].enable = 0;
    QCOMPARE(rig.engine.Initialize(config), 0);
    DriverMonitorResult result{};
    result.gazeYaw = -4;
    result.age = 33;
    QCOMPARE(rig.Process(result), 0);
    QVERIFY(rig.face->analyses.empty());
    QCOMPARE(result.gazeYaw, -4);
    QCOMPARE(result.age, 33);
    // The driver-state part is still asked, with room for the three categories.
    QCOMPARE(rig.state->room, 3);

    Rig all;
    all.face->faces = {face};
    QCOMPARE(all.engine.Initialize(Rig::Config()), 0);
    QCOMPARE(all.Process(result), 0);
    // With every block on, the analyses run in this order on the single face, and direction with
    // the options the fake expects.
    QCOMPARE(all.face->analyses,
             (std::vector<std::string>{"parts@300", "direction@300", "gaze@300", "age@300", "feature@300"}));
}

// ---------------------------------------------------------------------------------------------------------
// Smoothing

void TestDriverMonitor::smoothing_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QList<int>>("input");     // kNoFace: a frame without a face
    QTest::addColumn<QList<int>>("expected");  // the field after smoothing

    // clang-format off
    QTest::newRow("identical frames") << "yaw" << QList<int>{12, 12, 12, 12, 12} << QList<int>{12, 12, 12, 12, 12};
    // Until five values are held the field is their plain mean; from five on, the lowest and
    // highest are dropped: (20 + 30 + 40) / 3 = 30.
    QTest::newRow("mean, then trimmed mean") << "yaw" << QList<int>{10, 20, 30, 40, 100} << QList<int>{10, 15, 20, 25, 30};
    // Pitch keeps five values: at frame 6 the window is {100, 0, 0, 0, 0}, trimmed to three zeros,
    // giving 0.
    QTest::newRow("window of five") << "pitch" << QList<int>{100, 100, 0, 0, 0, 0, 0} << QList<int>{100, 100, 66, 50, 33, 0, 0};
    // Scores keep eight values: frame 5 holds {80, 80, 0, 0, 0}, trimmed to 80 / 3 = 26; frame 9
    // holds one 80 and seven zeros, giving 0.
    QTest::newRow("window of eight") << "score" << QList<int>{80, 80, 0, 0, 0, 0, 0, 0, 0, 0} << QList<int>{80, 80, 53, 40, 26, 20, 16, 13, 0, 0};
    QTest::newRow("division truncates toward zero") << "yaw" << QList<int>{-3, -4} << QList<int>{-3, -3};
    // A value of -999 is left out of the history; with history present the field gets the current
    // mean, otherwise it stays -999.
    QTest::newRow("no estimate ignored") << "yaw" << QList<int>{-999, 10, -999, 20} << QList<int>{-999, 10, 10, 15};
    QTest::newRow("never an estimate") << "yaw" << QList<int>{-999, -999, -999} << QList<int>{-999, -999, -999};
    // A negative score is treated like a missing estimate, and the field gets the mean of the
    // scores so far.
    QTest::newRow("minimum of a score is 0") << "score" << QList<int>{-5, 4, -5} << QList<int>{-5, 4, 4};
    // A box edge that moves by more than 10 starts a new history: 102 to 120 gives 120 alone.
    QTest::newRow("box jump restarts") << "left" << QList<int>{100, 102, 120, 121} << QList<int>{100, 101, 120, 120};
    QTest::newRow("box step of 10 is no jump") << "left" << QList<int>{100, 110} << QList<int>{100, 105};
    // A landmark needs a smaller move than a box edge to start a new history: a step of 3 is
    // averaged, a step of 6 starts over.
    QTest::newRow("landmark jump restarts") << "landmark" << QList<int>{50, 53, 59, 60} << QList<int>{50, 51, 59, 59};
    QTest::newRow("no limit on angles") << "yaw" << QList<int>{0, 60} << QList<int>{0, 30};
    // The frame without a face keeps its field and clears the history, so 40 stands alone and then
    // 45 is the mean of 40 and 50.
    QTest::newRow("no face restarts") << "yaw" << QList<int>{10, 20, kNoFace, 40, 50} << QList<int>{10, 15, kNoFace, 40, 45};
    QTest::newRow("no face restarts the box") << "left" << QList<int>{100, 104, kNoFace, 300, 302} << QList<int>{100, 102, -1, 300, 301};
    // clang-format on
}

void TestDriverMonitor::smoothing()
{
    QFETCH(QString, channel);
    QFETCH(QList<int>, input);
    QFETCH(QList<int>, expected);

    // Picks the one result field the row follows; any other channel name means landmark 40,
    // coordinate 1.
    const auto field = [&channel](DriverMonitorResult& r) -> int32_t& {
        if (channel == "yaw")
            return r.yaw;
        if (channel == "pitch")
            return r.pitch;
        if (channel == "score")
            return r.score[1];
        if (channel == "left")
            return r.face.left;
        return r.landmarks[40][1];
    };

    Rig rig;
    QCOMPARE(rig.engine.Initialize(Rig::Config()), 0);
    for (int i = 0; i < input.size(); ++i) {
        DriverMonitorResult result{};
        // A box with left edge other than -1 makes the frame count as having a face; a left edge
        // of -1 marks a frame without one.
        result.face = {0, 0, 100, 100};
        if (input[i] == kNoFace) {
            result.face.left = -1;
            if (channel != "left")
                field(result) = kNoFace;
        } else {
            field(result) = input[i];
        }
        // A fresh result each frame, so what a field shows comes from the engine's history and not
        // from the previous result.
        QCOMPARE(rig.engine.SmoothResults(result), 0);
        QVERIFY2(field(result) == expected[i],
                 qPrintable(QString("frame %1: %2, expected %3").arg(i).arg(field(result)).arg(expected[i])));
    }
}

void TestDriverMonitor::smoothing_noFaceKeepsFieldsAndRestarts()
{
    // Every channel follows its own field; a frame without a face leaves all of them.
    Rig rig;
    QCOMPARE(rig.engine.Initialize(Rig::Config()), 0);
    DriverMonitorResult first{};
    first.face = {200, 100, 300, 200};
    first.yaw = 10;
    first.gazePitch = 4;
    first.age = 30;
    first.drowsiness[2] = 6;
    first.landmarks[82][0] = 250;
    rig.engine.SmoothResults(first);

    // A copy of the first frame with left edge -1: every field, including the yaw of 99, must come
    // back as given.
    DriverMonitorResult none = first;
    none.face.left = -1;
    none.yaw = 99;
    rig.engine.SmoothResults(none);
    QCOMPARE(none.yaw, 99);

    DriverMonitorResult second = first;
    second.yaw = 20;
    second.gazePitch = 8;
    second.age = 40;
    second.drowsiness[2] = 8;
    second.landmarks[82][0] = 254;
    // The frame without a face cleared every channel's history, so each of these values stands
    // alone.
    rig.engine.SmoothResults(second);
    // Histories restarted after the frame without a face: each value stands alone.
    QCOMPARE(second.yaw, 20);
    QCOMPARE(second.gazePitch, 8);
    QCOMPARE(second.age, 40);
    QCOMPARE(second.drowsiness[2], 8);
    QCOMPARE(second.landmarks[82][0], 254);

    DriverMonitorResult third = first;
    third.yaw = 30;
    third.age = 50;
    third.landmarks[82][0] = 256;
    rig.engine.SmoothResults(third);
    // Two values per history since the restart: (20 + 30) / 2 = 25, (40 + 50) / 2 = 45, and (254 +
    // 256) / 2 = 255.
    QCOMPARE(third.yaw, 25);
    QCOMPARE(third.age, 45);
    QCOMPARE(third.landmarks[82][0], 255);
}

// ---------------------------------------------------------------------------------------------------------
// Alarm timers

void TestDriverMonitor::alarm_conditions_data()
{
    QTest::addColumn<QList<int>>("enables");
    QTest::addColumn<int>("yaw");
    QTest::addColumn<int>("pitch");
    QTest::addColumn<QList<int>>("drowsiness");
    QTest::addColumn<QList<int>>("scores");
    QTest::addColumn<QList<int>>("flags");

    const QList<int> all{1, 1, 1, 1};
    const QList<int> awake{1, 1, 0};
    const QList<int> noScores{0, 0, 0};
    // Threshold 30 everywhere; seconds 0, so a condition raises its flag at once.
    // clang-format off
    QTest::newRow("calm") << all << 0 << 0 << awake << noScores << QList<int>{0, 0, 0, 0};
    // Block 1 is raised from 30 either way on yaw.
    QTest::newRow("yaw at the threshold") << all << 30 << 0 << awake << noScores << QList<int>{0, 1, 0, 0};
    QTest::newRow("yaw to the other side") << all << -30 << 0 << awake << noScores << QList<int>{0, 1, 0, 0};
    QTest::newRow("yaw below") << all << 29 << 0 << awake << noScores << QList<int>{0, 0, 0, 0};
    QTest::newRow("pitch up") << all << 0 << 30 << awake << noScores << QList<int>{0, 1, 0, 0};
    // Looking down needs only half the threshold: pitch -15 raises block 1, -14 does not.
    QTest::newRow("pitch down at half") << all << 0 << -15 << awake << noScores << QList<int>{0, 1, 0, 0};
    QTest::newRow("pitch down less") << all << 0 << -14 << awake << noScores << QList<int>{0, 0, 0, 0};
    QTest::newRow("distraction off") << QList<int>{1, 0, 1, 1} << 60 << 0 << awake << noScores << QList<int>{0, 0, 0, 0};
    QTest::newRow("eyes both 0") << all << 0 << 0 << QList<int>{0, 0, 0} << noScores << QList<int>{1, 0, 0, 0};
    QTest::newRow("one eye 0") << all << 0 << 0 << QList<int>{0, 1, 0} << noScores << QList<int>{0, 0, 0, 0};
    // Block 0 is raised when both of the first two drowsiness inputs are 0, or when the third
    // reaches half the threshold, 15.
    QTest::newRow("third input at half") << all << 0 << 0 << QList<int>{1, 1, 15} << noScores << QList<int>{1, 0, 0, 0};
    QTest::newRow("drowsiness off") << QList<int>{0, 1, 1, 1} << 0 << 0 << QList<int>{0, 0, 0} << noScores << QList<int>{0, 0, 0, 0};
    // The best-scoring category decides: category 1 raises block 3 and category 2 raises block 2,
    // and only from the threshold of 30.
    QTest::newRow("category 1 best") << all << 0 << 0 << awake << QList<int>{10, 40, 20} << QList<int>{0, 0, 0, 1};
    QTest::newRow("category 2 best") << all << 0 << 0 << awake << QList<int>{10, 20, 40} << QList<int>{0, 0, 1, 0};
    QTest::newRow("category 1 below threshold") << all << 0 << 0 << awake << QList<int>{10, 29, 20} << QList<int>{0, 0, 0, 0};
    // On a tie the lower category wins, so three equal scores pick category 0 and raise nothing.
    QTest::newRow("tie goes to the first") << all << 0 << 0 << awake << QList<int>{40, 40, 40} << QList<int>{0, 0, 0, 0};
    // Categories 1 and 2 tie at 50, so category 1 wins and raises block 3.
    QTest::newRow("tie of 1 and 2") << all << 0 << 0 << awake << QList<int>{0, 50, 50} << QList<int>{0, 0, 0, 1};
    QTest::newRow("category 1 block off") << QList<int>{1, 1, 1, 0} << 0 << 0 << awake << QList<int>{10, 40, 20} << QList<int>{0, 0, 0, 0};
    // clang-format on
}

void TestDriverMonitor::alarm_conditions()
{
    QFETCH(QList<int>, enables);
    QFETCH(int, yaw);
    QFETCH(int, pitch);
    QFETCH(QList<int>, drowsiness);
    QFETCH(QList<int>, scores);
    QFETCH(QList<int>, flags);

    Rig rig;
    DriverMonitorConfig config = Rig::Config();
    for (int i = 0; i < 4; ++i)
        config.alarm[i].enable = enables[i];
    QCOMPARE(rig.engine.Initialize(config), 0);
    DriverMonitorResult result{};
    result.face = {0, 0, 100, 100};
    result.yaw = yaw;
    result.pitch = pitch;
    for (int i = 0; i < 3; ++i) {
        result.drowsiness[i] = drowsiness[i];
        result.score[i] = scores[i];
    }
    // Seconds 0 in every block, so one call raises a flag as soon as its condition holds.
    QCOMPARE(rig.engine.UpdateAlarmTimers(result), 0);
    QCOMPARE(QList<int>({result.alarm[0].flag, result.alarm[1].flag, result.alarm[2].flag, result.alarm[3].flag}),
             flags);
}

void TestDriverMonitor::alarm_timerRunsForItsSeconds()
{
    Rig rig;
    DriverMonitorConfig config = Rig::Config();
    config.alarm[0].enable = 0;
    // Block 0 off, so closed eyes in the zeroed drowsiness inputs raise nothing.
    config.alarm[1].seconds = 2;
    QCOMPARE(rig.engine.Initialize(config), 0);

    DriverMonitorResult result{};
    result.face = {0, 0, 100, 100};
    const auto step = [&](uint32_t at, int yaw) {
        rig.now = at;
        result.yaw = yaw;
        rig.engine.UpdateAlarmTimers(result);
        return result.alarm[1].flag;
    };
    QCOMPARE(step(10000, 40), 0);  // starts
    QCOMPARE(step(11999, 40), 0);
    QCOMPARE(step(11999, 0), 0);   // stops
    QCOMPARE(step(12500, 40), 0);  // starts again
    // Only 1999 ms since the restart at 12500; the earlier run from 10000 counts for nothing.
    QCOMPARE(step(14499, 40), 0);
    // 14500 - 12500 = 2000 ms, the block's two seconds.
    QCOMPARE(step(14500, 40), 1);  // two seconds
    QCOMPARE(step(15000, 0), 1);   // nothing clears the flag
}

void TestDriverMonitor::alarm_noFaceLeavesTimers()
{
    Rig rig;
    DriverMonitorConfig config = Rig::Config();
    config.alarm[1].seconds = 3;
    QCOMPARE(rig.engine.Initialize(config), 0);

    DriverMonitorResult result{};
    result.face = {0, 0, 100, 100};
    // Yaw 50 starts block 1's timer, and open eyes keep block 0, whose seconds are 0, down.
    result.yaw = 50;
    result.drowsiness[0] = result.drowsiness[1] = 1;
    rig.now = 1000;
    rig.engine.UpdateAlarmTimers(result);
    QCOMPARE(result.alarm[0].flag, 0);

    // Without a face, a calm frame does not stop the timer, and closed eyes raise no flag.
    DriverMonitorResult none = result;
    none.face.left = -1;
    none.yaw = 0;
    none.drowsiness[0] = none.drowsiness[1] = 0;
    rig.now = 2000;
    // Both frames return 0 without changing any flag.
    QCOMPARE(rig.engine.UpdateAlarmTimers(none), 0);
    rig.now = 3000;
    QCOMPARE(rig.engine.UpdateAlarmTimers(none), 0);
    QCOMPARE(none.alarm[0].flag, 0);
    QCOMPARE(none.alarm[1].flag, 0);

    // 4000 - 1000 = 3000 ms, the block's three seconds, counted through the two frames without a
    // face.
    rig.now = 4000;
    rig.engine.UpdateAlarmTimers(result);
    QCOMPARE(result.alarm[1].flag, 1);  // ran from 1000
}

void TestDriverMonitor::alarm_survivesClockWrap()
{
    Rig rig;
    DriverMonitorConfig config = Rig::Config();
    config.alarm[1].seconds = 5;
    QCOMPARE(rig.engine.Initialize(config), 0);
    DriverMonitorResult result{};
    result.face = {0, 0, 100, 100};
    result.yaw = 50;
    rig.now = 0xFFFFF000u;  // 4096 ms before the millisecond clock wraps
    rig.engine.UpdateAlarmTimers(result);
    // 4999 ms after the start, with the clock already past the wrap.
    rig.now = 0xFFFFF000u + 4999u;
    rig.engine.UpdateAlarmTimers(result);
    QCOMPARE(result.alarm[1].flag, 0);
    // The clock has wrapped to 904, yet the timer counts 5000 ms since its start and raises the
    // flag.
    rig.now = 0xFFFFF000u + 5000u;
    rig.engine.UpdateAlarmTimers(result);
    QCOMPARE(result.alarm[1].flag, 1);
}

QTEST_GUILESS_MAIN(TestDriverMonitor)
#include "tst_driver_monitor.moc"
