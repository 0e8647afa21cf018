// The recording-hours estimate without widgets: the figures the record page shows.

#include "pages/general/RecordEstimate.h"

#include <QTest>

#include <cstdio>

Q_DECLARE_METATYPE(RecordEstimateChannel)

namespace {

RecordEstimateChannel Cam(int resolutionPos, int qualityPos, int fps) { return {true, resolutionPos, qualityPos, fps}; }
const RecordEstimateChannel kOff{};

// What the page's label shows of the figure.
QString Shown(float hours)
{
    char text[32];
    std::snprintf(text, sizeof text, "%0.1f", double(hours));
    return QString::fromLatin1(text);
}

}  // namespace

class TestRecordEstimate : public QObject {
    Q_OBJECT
private slots:
    void shownFigure_data();
    void shownFigure();
    void bytesPerSecond_data();
    void bytesPerSecond();
    void largestCardIsNotWrapped();
    void unknownListPositionAddsNoVideo();
};

void TestRecordEstimate::shownFigure_data()
{
    QTest::addColumn<RecordEstimateChannel>("cam1");
    QTest::addColumn<RecordEstimateChannel>("cam2");
    QTest::addColumn<bool>("audio");
    QTest::addColumn<int>("card");
    QTest::addColumn<QString>("shown");

    // 0 = "720p"/"Normal", 1 = "1080p"/"High", 2 = "Super" (list positions).
    // clang-format off
    QTest::newRow("two 1080p High 30 fps, audio, 64GB") << Cam(1, 1, 30) << Cam(1, 1, 30) << true << 64 << "12.8";
    QTest::newRow("two 1080p Super 30 fps, audio, 16GB") << Cam(1, 2, 30) << Cam(1, 2, 30) << true << 16 << "2.5";
    QTest::newRow("no frames, no audio, 16GB") << Cam(1, 1, 0) << Cam(1, 1, 0) << false << 16 << "623.5";
    QTest::newRow("no frames, no audio, 32GB hits the cap") << Cam(1, 1, 0) << Cam(1, 1, 0) << false << 32 << "834.0";
    QTest::newRow("no frames, no audio, 256GB hits the cap") << Cam(1, 1, 0) << Cam(1, 1, 0) << false << 256 << "834.0";
    QTest::newRow("both cameras off, no audio, 16GB") << kOff << kOff << false << 16 << "623.5";
    QTest::newRow("camera off: its rate does not count") << RecordEstimateChannel{false, 1, 2, 30} << kOff << false << 16 << "623.5";

    // Combinations where the single-precision steps change the printed digit (double precision would
    // print one tenth less).
    QTest::newRow("CAM1 720p High 3 fps, audio, 128GB") << Cam(0, 1, 3) << kOff << true << 128 << "343.8";
    QTest::newRow("CAM2 720p High 4 fps, audio, 256GB") << kOff << Cam(0, 1, 4) << true << 256 << "631.9";
    QTest::newRow("720p Super 4 fps, no audio, 128GB") << Cam(0, 2, 4) << kOff << false << 128 << "290.5";
    QTest::newRow("720p Normal 2 + 1080p High 2, audio, 128GB") << Cam(0, 0, 2) << Cam(1, 1, 2) << true << 128 << "152.7";
    QTest::newRow("720p High 30 + 720p High 3, no audio, 256GB") << Cam(0, 1, 30) << Cam(0, 1, 3) << false << 256 << "162.8";
    QTest::newRow("720p High 30 + 1080p Normal 10, audio, 128GB") << Cam(0, 1, 30) << Cam(1, 0, 10) << true << 128 << "58.7";
    QTest::newRow("720p High 1 + 1080p Normal 3, audio, 64GB") << Cam(0, 1, 1) << Cam(1, 0, 3) << true << 64 << "79.1";
    // clang-format on
}

void TestRecordEstimate::shownFigure()
{
    QFETCH(RecordEstimateChannel, cam1);
    QFETCH(RecordEstimateChannel, cam2);
    QFETCH(bool, audio);
    QFETCH(int, card);
    QFETCH(QString, shown);
    const RecordEstimateChannel channels[2] = {cam1, cam2};
    QCOMPARE(Shown(EstimateRecordingHours(channels, audio, card)), shown);
}

void TestRecordEstimate::bytesPerSecond_data()
{
    QTest::addColumn<RecordEstimateChannel>("cam1");
    QTest::addColumn<RecordEstimateChannel>("cam2");
    QTest::addColumn<bool>("audio");
    QTest::addColumn<uint>("bytes");
    // Overheads only: 1200 + 2340 + 1296 + 2340, and with audio 9200 + 3510 + 1296 + 3510.
    // clang-format off
    QTest::newRow("nothing, no audio") << kOff << kOff << false << 7176u;
    QTest::newRow("nothing, audio") << kOff << kOff << true << 17516u;
    // 30 fps adds the whole 655360 bytes/s of 1080p High, times 1.1, plus 117 per frame twice.
    QTest::newRow("1080p High 30 fps, audio") << Cam(1, 1, 30) << kOff << true << uint(9200 + 7020 + 720896 + 1296 + 7020);
    // 1 fps adds a fifth of 2048 kbit/s = 52428.8, times 1.1 = 57671.68, truncated with the overheads.
    QTest::newRow("720p Normal 1 fps, no audio") << Cam(0, 0, 1) << kOff << false << uint(1200 + 2457 + 57671 + 1296 + 2457);
    // clang-format on
}

void TestRecordEstimate::bytesPerSecond()
{
    QFETCH(RecordEstimateChannel, cam1);
    QFETCH(RecordEstimateChannel, cam2);
    QFETCH(bool, audio);
    QFETCH(uint, bytes);
    const RecordEstimateChannel channels[2] = {cam1, cam2};
    QCOMPARE(RecordBytesPerSecond(channels, audio), bytes);
}

void TestRecordEstimate::largestCardIsNotWrapped()
{
    // 255 x 2^30 bytes do not fit in 32 bits; the estimate must still grow with the card.
    const RecordEstimateChannel channels[2] = {Cam(1, 2, 30), Cam(1, 2, 30)};
    const float h128 = EstimateRecordingHours(channels, true, 128);
    const float h256 = EstimateRecordingHours(channels, true, 256);
    QCOMPARE(Shown(h128), QStringLiteral("21.5"));
    QCOMPARE(Shown(h256), QStringLiteral("43.2"));
    QVERIFY(qAbs(h256 / h128 - 255.0f / 127.0f) < 1e-5f);
}

void TestRecordEstimate::unknownListPositionAddsNoVideo()
{
    QCOMPARE(RecordBitRateKbps(1, 2), 6144.0f);
    QCOMPARE(RecordBitRateKbps(0, 0), 2048.0f);
    QCOMPARE(RecordBitRateKbps(-1, 0), 0.0f);
    QCOMPARE(RecordBitRateKbps(0, 3), 0.0f);
    const RecordEstimateChannel channels[2] = {Cam(-1, 0, 30), kOff};
    // Only the 30 frames' index counts: 117 x 30 more on both sides of the sum.
    QCOMPARE(RecordBytesPerSecond(channels, false), uint(7176 + 2 * 117 * 30));
}

QTEST_APPLESS_MAIN(TestRecordEstimate)
#include "tst_recordestimate.moc"
