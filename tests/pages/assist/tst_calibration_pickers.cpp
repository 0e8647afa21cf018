// The three calibration pickers driven by real mouse events on a shown window: the bonnet line and horizon,
// the pedestrian-warning box and the head area as state machines, their limits and labels, and the pixels
// of their off-screen render (overlays over black, a picture stretched to the window, texts anchored at
// their top).

#include "pages/assist/KvBonnetYPos.h"
#include "pages/assist/KvHeadArea.h"
#include "pages/assist/KvPCWArea.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {


QList<int> Box(const PickerBox& b) { return {b.left, b.top, b.right, b.bottom}; }

// Shows a picker in a window of its own and waits until it can take mouse events. The mouse then enters it
// at its bottom right corner, away from every box: the first move into a new window only enters it.
bool Show(QWidget& picker)
{
    picker.show();
    if (!QTest::qWaitForWindowExposed(&picker))
        return false;
    QTest::mouseMove(&picker, QPoint(479, 269));
    return true;
}

// A drag with the left button from `from` over `to` (and released there).
void Drag(QWidget* w, QPoint from, QPoint to)
{
    QTest::mouseMove(w, from);
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    QTest::mouseMove(w, to);
    QTest::mouseRelease(w, Qt::LeftButton, {}, to);
}

// The colour at (x, y), as "r,g,b".
QString Rgb(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Whether the colour at (x, y) is (r, g, b) within the rounding of alpha blending.
bool Near(const QImage& image, int x, int y, int r, int g, int b)
{
    const QColor c = image.pixelColor(x, y);
    return std::abs(c.red() - r) <= 2 && std::abs(c.green() - g) <= 2 && std::abs(c.blue() - b) <= 2;
}

#define QCOMPARE_RGB(image, x, y, r, g, b)                                                                             \
    QVERIFY2(Near(image, x, y, r, g, b),                                                                               \
             qPrintable(QStringLiteral("(%1, %2) is %3").arg(x).arg(y).arg(Rgb(image, x, y))))

// Whether any pixel of the rows y1 .. y2 and columns x1 .. x2 is white.
bool AnyWhite(const QImage& image, int x1, int y1, int x2, int y2)
{
    for (int y = std::max(y1, 0); y <= std::min(y2, image.height() - 1); ++y)
        for (int x = std::max(x1, 0); x <= std::min(x2, image.width() - 1); ++x)
            if (image.pixel(x, y) == qRgb(255, 255, 255))
                return true;
    return false;
}

}  // namespace

class TestCalibrationPickers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void bonnetClicks_data();
    void bonnetClicks();
    void bonnetDragsAndBothButtons();
    void bonnetLabels();
    void bonnetPixels();

    void pcwHitTest_data();
    void pcwHitTest();
    void pcwDrags_data();
    void pcwDrags();
    void pcwPixels();
    void pcwLabels();

    void headAreaDrags_data();
    void headAreaDrags();
    void headAreaLabelDuringReversedDrag();
    void headAreaReleaseWithoutPress();
    void headAreaPixels();
    void percentConversions_data();
    void percentConversions();

    void textAnchoredAtItsTop();
    void pictureStretchedToTheWindow();
    void unreadablePictureShowsBlack();

private:
    QTemporaryDir m_dir;
};

void TestCalibrationPickers::initTestCase() { QVERIFY(m_dir.isValid()); }

void TestCalibrationPickers::bonnetClicks_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("bonnet");
    QTest::addColumn<int>("horizon");

    // The picker opens with the page's 404 and 270 halved.
    // clang-format off
    QTest::newRow("left at 100: bonnet at its top limit") << int(Qt::LeftButton) << 100 << 181 << 135;
    QTest::newRow("left at 200") << int(Qt::LeftButton) << 200 << 200 << 135;
    QTest::newRow("left at the last row") << int(Qt::LeftButton) << 269 << 269 << 135;
    QTest::newRow("right at 200: horizon at its bottom limit") << int(Qt::RightButton) << 200 << 202 << 162;
    QTest::newRow("right at 10: horizon at its top limit") << int(Qt::RightButton) << 10 << 202 << 68;
    QTest::newRow("right at 100") << int(Qt::RightButton) << 100 << 202 << 100;
    // clang-format on
}

void TestCalibrationPickers::bonnetClicks()
{
    QFETCH(int, button);
    QFETCH(int, row);
    QFETCH(int, bonnet);
    QFETCH(int, horizon);

    CKvBonnetYPos picker;
    picker.m_nBonnetY = 202;
    picker.m_nHorizonY = 135;
    QVERIFY(Show(picker));
    const auto b = Qt::MouseButton(button);
    QTest::mousePress(&picker, b, {}, QPoint(240, row));
    QCOMPARE(button == Qt::LeftButton ? picker.m_bDragBonnet : picker.m_bDragHorizon, true);
    QTest::mouseRelease(&picker, b, {}, QPoint(240, row));
    QCOMPARE(picker.m_nBonnetY, bonnet);
    QCOMPARE(picker.m_nHorizonY, horizon);
    QVERIFY(!picker.m_bDragBonnet && !picker.m_bDragHorizon);
}

void TestCalibrationPickers::bonnetDragsAndBothButtons()
{
    CKvBonnetYPos picker;
    QCOMPARE(picker.m_nBonnetY, 270);
    QCOMPARE(picker.m_nHorizonY, 68);
    QVERIFY(Show(picker));

    // A drag that leaves the picker stops at the limits; the horizon stays.
    QTest::mousePress(&picker, Qt::LeftButton, {}, QPoint(10, 220));
    QTest::mouseMove(&picker, QPoint(10, 400));
    QCOMPARE(picker.m_nBonnetY, 270);
    QTest::mouseMove(&picker, QPoint(10, -40));
    QCOMPARE(picker.m_nBonnetY, 181);
    QCOMPARE(picker.m_nHorizonY, 68);

    // With both buttons held one move sets both lines, each within its own limits.
    QTest::mousePress(&picker, Qt::RightButton, {}, QPoint(10, 120));
    QVERIFY(picker.m_bDragBonnet && picker.m_bDragHorizon);
    QTest::mouseMove(&picker, QPoint(10, 150));
    QCOMPARE(picker.m_nBonnetY, 181);
    QCOMPARE(picker.m_nHorizonY, 150);
    QTest::mouseRelease(&picker, Qt::RightButton, {}, QPoint(10, 150));
    QVERIFY(picker.m_bDragBonnet && !picker.m_bDragHorizon);
    QTest::mouseMove(&picker, QPoint(10, 230));
    QCOMPARE(picker.m_nBonnetY, 230);
    QCOMPARE(picker.m_nHorizonY, 150);
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, QPoint(10, 500));
    QCOMPARE(picker.m_nBonnetY, 270);
    QVERIFY(!picker.m_bDragBonnet);

    // Without a button held a move changes nothing.
    QTest::mouseMove(&picker, QPoint(10, 200));
    QCOMPARE(picker.m_nBonnetY, 270);
    QCOMPARE(picker.m_nHorizonY, 150);
}

void TestCalibrationPickers::bonnetLabels()
{
    CKvBonnetYPos picker;
    picker.m_nBonnetY = 181;
    picker.m_nHorizonY = 162;
    picker.Render();
    const QList<PickerText> expected{
        {3, 3, "Set the bonnet position by left click or left click drag.", false},
        {3, 22, "Set the Horizon by right click or right click drag.", false},
        {3, 166, "362 - Bonnet", false},
        {477, 166, "Bonnet - 362", true},
        {3, 145, "324 - Horizon", false},
        {476, 145, "Horizon - 324", true},
    };
    QCOMPARE(picker.Texts(), expected);
}

void TestCalibrationPickers::bonnetPixels()
{
    CKvBonnetYPos picker;
    picker.m_nBonnetY = 200;
    picker.m_nHorizonY = 100;
    QImage image = picker.Render();
    QCOMPARE(image.size(), QSize(480, 270));
    // The horizon band, rows 98 .. 102, over black; the bonnet area from row 200 down.
    QCOMPARE_RGB(image, 240, 97, 0, 0, 0);
    for (int y = 98; y <= 102; ++y)
        QCOMPARE_RGB(image, 240, y, 0, 0, 100);
    QCOMPARE_RGB(image, 240, 103, 0, 0, 0);
    QCOMPARE_RGB(image, 240, 199, 0, 0, 0);
    QCOMPARE_RGB(image, 240, 200, 100, 0, 0);
    QCOMPARE_RGB(image, 5, 269, 100, 0, 0);

    // While a line is dragged it stands out over a lighter area.
    picker.m_bDragBonnet = true;
    picker.m_bDragHorizon = true;
    image = picker.Render();
    QCOMPARE_RGB(image, 240, 200, 130, 0, 0);
    QCOMPARE_RGB(image, 240, 201, 50, 0, 0);
    QCOMPARE_RGB(image, 240, 100, 0, 0, 130);
    QCOMPARE_RGB(image, 240, 99, 0, 0, 50);
    QCOMPARE_RGB(image, 240, 102, 0, 0, 50);
}

void TestCalibrationPickers::pcwHitTest_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("cursor");

    const int size = Qt::SizeHorCursor;
    // clang-format off
    QTest::newRow("on the left edge") << QPoint(87, 100) << int(CKvPCWArea::HitLeft) << size;
    QTest::newRow("4 left of the left edge") << QPoint(83, 100) << int(CKvPCWArea::HitLeft) << size;
    QTest::newRow("5 left of the left edge") << QPoint(82, 100) << int(CKvPCWArea::HitNone) << int(Qt::ArrowCursor);
    QTest::newRow("left edge on the bottom row") << QPoint(90, 202) << int(CKvPCWArea::HitLeft) << size;
    QTest::newRow("left edge below the box") << QPoint(87, 203) << int(CKvPCWArea::HitNone) << int(Qt::ArrowCursor);
    QTest::newRow("4 right of the right edge") << QPoint(398, 27) << int(CKvPCWArea::HitRight) << size;
    QTest::newRow("inside") << QPoint(240, 100) << int(CKvPCWArea::HitBox) << int(Qt::SizeAllCursor);
    QTest::newRow("above the box") << QPoint(240, 20) << int(CKvPCWArea::HitNone) << int(Qt::ArrowCursor);
    // clang-format on
}

void TestCalibrationPickers::pcwHitTest()
{
    QFETCH(QPoint, point);
    QFETCH(int, mode);
    QFETCH(int, cursor);

    CKvPCWArea picker;
    picker.m_rcBox = {87, 27, 394, 202};
    QVERIFY(Show(picker));
    QTest::mouseMove(&picker, point);
    QCOMPARE(picker.m_nHitMode, mode);
    QCOMPARE(int(picker.cursor().shape()), cursor);
}

void TestCalibrationPickers::pcwDrags_data()
{
    QTest::addColumn<QList<int>>("box");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QList<int>>("after");

    const QList<int> defaults{87, 27, 394, 202};  // the ADAS page's defaults, halved
    // clang-format off
    QTest::newRow("left edge to 10 stops at the widest") << defaults << QPoint(87, 100) << QPoint(10, 100) << QList<int>{87, 27, 394, 202};
    QTest::newRow("left edge to 200 stops at the narrowest") << defaults << QPoint(87, 100) << QPoint(200, 100) << QList<int>{154, 27, 394, 202};
    QTest::newRow("right edge to 200 stops at the narrowest") << defaults << QPoint(394, 100) << QPoint(200, 100) << QList<int>{87, 27, 327, 202};
    QTest::newRow("left edge before 30") << QList<int>{100, 27, 340, 202} << QPoint(100, 60) << QPoint(0, 60) << QList<int>{33, 27, 340, 202};
    QTest::newRow("right edge beyond 450") << QList<int>{100, 27, 340, 202} << QPoint(340, 60) << QPoint(600, 60) << QList<int>{100, 27, 407, 202};
    QTest::newRow("left edge within the limits") << QList<int>{100, 27, 340, 202} << QPoint(101, 60) << QPoint(60, 300) << QList<int>{60, 27, 340, 202};
    QTest::newRow("box handed in beyond 450, first move") << QList<int>{210, 27, 517, 202} << QPoint(300, 100) << QPoint(301, 100) << QList<int>{143, 27, 450, 202};
    QTest::newRow("box moved far left") << defaults << QPoint(200, 100) << QPoint(-300, 100) << QList<int>{30, 27, 337, 202};
    QTest::newRow("box moved by 20") << defaults << QPoint(200, 100) << QPoint(220, 5) << QList<int>{107, 27, 414, 202};
    QTest::newRow("drag begun outside the box") << defaults << QPoint(20, 100) << QPoint(200, 100) << defaults;
    // clang-format on
}

void TestCalibrationPickers::pcwDrags()
{
    QFETCH(QList<int>, box);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QList<int>, after);

    CKvPCWArea picker;
    picker.m_rcBox = {box[0], box[1], box[2], box[3]};
    QVERIFY(Show(picker));
    QTest::mouseMove(&picker, from);
    QTest::mousePress(&picker, Qt::LeftButton, {}, from);
    QVERIFY(picker.m_bDragging);
    QCOMPARE(picker.m_nDragStartLeft, box[0]);
    QCOMPARE(picker.m_nDragStartRight, box[2]);
    QCOMPARE(picker.m_nDragStartX, from.x());
    QTest::mouseMove(&picker, to);
    QCOMPARE(Box(picker.m_rcBox), after);
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, to);
    QVERIFY(!picker.m_bDragging);
    QCOMPARE(Box(picker.m_rcBox), after);
}

void TestCalibrationPickers::pcwPixels()
{
    CKvPCWArea picker;
    picker.m_nBonnetY = 202;
    picker.m_rcBox = {87, 27, 394, 202};
    QImage image = picker.Render();
    QCOMPARE_RGB(image, 240, 100, 100, 0, 0);  // the box's fill over black
    QCOMPARE_RGB(image, 87, 100, 255, 0, 0);   // its outline: the first and last column and row
    QCOMPARE_RGB(image, 393, 100, 255, 0, 0);
    QCOMPARE_RGB(image, 240, 27, 255, 0, 0);
    QCOMPARE_RGB(image, 240, 201, 255, 0, 0);
    QCOMPARE_RGB(image, 394, 100, 0, 0, 0);
    QCOMPARE_RGB(image, 60, 100, 0, 0, 0);
    QCOMPARE_RGB(image, 240, 230, 150, 150, 150);  // the white veil over the bonnet area
    QCOMPARE_RGB(image, 20, 269, 150, 150, 150);

    picker.m_bDragging = true;
    image = picker.Render();
    QCOMPARE_RGB(image, 240, 100, 30, 0, 0);
    QCOMPARE_RGB(image, 87, 100, 189, 0, 0);  // the lighter outline over the lighter fill

    // The page's smallest bonnet line, 298, puts the box's top at -26: it is clipped at the top edge.
    picker.m_bDragging = false;
    picker.m_nBonnetY = 149;
    picker.m_rcBox = {87, 149 - 175, 394, 149};
    image = picker.Render();
    QCOMPARE_RGB(image, 240, 0, 100, 0, 0);
    QCOMPARE_RGB(image, 240, 148, 255, 0, 0);
    QCOMPARE_RGB(image, 240, 149, 150, 150, 150);
    QCOMPARE_RGB(image, 420, 0, 0, 0, 0);
}

void TestCalibrationPickers::pcwLabels()
{
    CKvPCWArea picker;
    QCOMPARE(Box(picker.m_rcBox), (QList<int>{120, 27, 360, 202}));
    picker.m_nBonnetY = 202;
    picker.Render();
    const QList<PickerText> expected{
        {3, 3, "Drag the left/right line to set the size.", false},
        {3, 22, "Drag the inside of the square to set the position.", false},
        {3, 187, "404 - Bonnet", false},
        {477, 187, "Bonnet - 404", true},
    };
    QCOMPARE(picker.Texts(), expected);
}

void TestCalibrationPickers::headAreaDrags_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QList<int>>("box");
    QTest::addColumn<QString>("label");

    const QList<int> area{48, 54, 240, 162};
    // clang-format off
    QTest::newRow("down and right") << QPoint(48, 54) << QPoint(240, 162) << area << "10%, 20%, 50%, 60%";
    QTest::newRow("up and left") << QPoint(240, 162) << QPoint(48, 54) << area << "10%, 20%, 50%, 60%";
    QTest::newRow("down and left") << QPoint(240, 54) << QPoint(48, 162) << area << "10%, 20%, 50%, 60%";
    QTest::newRow("past the bottom right") << QPoint(100, 100) << QPoint(700, 400) << QList<int>{100, 100, 480, 270} << "21%, 37%, 100%, 100%";
    QTest::newRow("past the top left") << QPoint(100, 135) << QPoint(-50, -30) << QList<int>{0, 0, 100, 135} << "0%, 0%, 21%, 50%";
    QTest::newRow("click without a drag") << QPoint(100, 100) << QPoint(100, 100) << QList<int>{0, 0, 0, 0} << "0%, 0%, 0%, 0%";
    QTest::newRow("along one row") << QPoint(100, 100) << QPoint(300, 100) << QList<int>{0, 0, 0, 0} << "0%, 0%, 0%, 0%";
    QTest::newRow("along one column") << QPoint(100, 100) << QPoint(100, 10) << QList<int>{0, 0, 0, 0} << "0%, 0%, 0%, 0%";
    // clang-format on
}

void TestCalibrationPickers::headAreaDrags()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QList<int>, box);
    QFETCH(QString, label);

    CKvHeadArea picker;
    picker.m_rcBox = {10, 10, 60, 60};
    QVERIFY(Show(picker));
    QSignalSpy changed(&picker, &CKvHeadArea::headAreaChanged);
    Drag(&picker, from, to);
    QCOMPARE(Box(picker.m_rcBox), box);
    QVERIFY(!picker.m_bDragging);
    QCOMPARE(changed.count(), 1);
    picker.Render();
    QCOMPARE(picker.Texts().first(), (PickerText{477, 255, label, true}));
}

void TestCalibrationPickers::headAreaLabelDuringReversedDrag()
{
    CKvHeadArea picker;
    QVERIFY(Show(picker));
    QSignalSpy changed(&picker, &CKvHeadArea::headAreaChanged);
    QTest::mousePress(&picker, Qt::LeftButton, {}, QPoint(240, 162));
    QVERIFY(picker.m_bDragging);
    QCOMPARE(Box(picker.m_rcBox), (QList<int>{240, 162, 240, 162}));
    QTest::mouseMove(&picker, QPoint(48, 54));
    // While dragging, the corner where the drag began stays first; the label is already in order.
    QCOMPARE(Box(picker.m_rcBox), (QList<int>{240, 162, 48, 54}));
    const QImage image = picker.Render();
    QCOMPARE(picker.Texts().first().text, QString("10%, 20%, 50%, 60%"));
    QCOMPARE_RGB(image, 100, 100, 30, 0, 0);  // the lighter fill of a running drag
    QCOMPARE(changed.count(), 0);
}

void TestCalibrationPickers::headAreaReleaseWithoutPress()
{
    CKvHeadArea picker;
    picker.m_rcBox = {48, 54, 240, 162};
    QVERIFY(Show(picker));
    QSignalSpy changed(&picker, &CKvHeadArea::headAreaChanged);
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, QPoint(400, 20));
    QCOMPARE(Box(picker.m_rcBox), (QList<int>{48, 54, 240, 162}));
    QCOMPARE(changed.count(), 1);
    // The right button does nothing.
    QTest::mouseClick(&picker, Qt::RightButton, {}, QPoint(5, 5));
    QCOMPARE(Box(picker.m_rcBox), (QList<int>{48, 54, 240, 162}));
    QCOMPARE(changed.count(), 1);
}

void TestCalibrationPickers::headAreaPixels()
{
    CKvHeadArea picker;
    picker.m_rcBox = {48, 54, 240, 162};
    QImage image = picker.Render();
    QCOMPARE_RGB(image, 100, 100, 100, 0, 0);
    QCOMPARE_RGB(image, 48, 100, 255, 0, 0);
    QCOMPARE_RGB(image, 239, 100, 255, 0, 0);
    QCOMPARE_RGB(image, 100, 54, 255, 0, 0);
    QCOMPARE_RGB(image, 100, 161, 255, 0, 0);
    QCOMPARE_RGB(image, 240, 100, 0, 0, 0);
    QCOMPARE_RGB(image, 100, 162, 0, 0, 0);
    QCOMPARE_RGB(image, 47, 100, 0, 0, 0);
    picker.m_bDragging = true;
    image = picker.Render();
    QCOMPARE_RGB(image, 48, 100, 189, 0, 0);  // the lighter outline over the lighter fill

    // No box: nothing but the texts over black.
    picker.m_bDragging = false;
    picker.m_rcBox = {};
    image = picker.Render();
    QCOMPARE_RGB(image, 0, 0, 0, 0, 0);
    QCOMPARE_RGB(image, 100, 100, 0, 0, 0);
}

void TestCalibrationPickers::percentConversions_data()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("across");
    QTest::addColumn<int>("percent");

    // clang-format off
    QTest::newRow("100 across") << 100 << true << 21;
    QTest::newRow("135 down") << 135 << false << 50;
    QTest::newRow("480 across") << 480 << true << 100;
    QTest::newRow("37 across") << 37 << true << 8;
    QTest::newRow("28 down") << 28 << false << 10;
    QTest::newRow("2 across rounds down") << 2 << true << 0;
    QTest::newRow("3 across rounds up") << 3 << true << 1;
    // clang-format on
}

void TestCalibrationPickers::percentConversions()
{
    QFETCH(int, pixels);
    QFETCH(bool, across);
    QFETCH(int, percent);

    QCOMPARE(across ? CKvHeadArea::PercentOfWidth(pixels) : CKvHeadArea::PercentOfHeight(pixels), percent);
    // Back to pixels truncates: 21 % is 100 pixels across.
    if (across && pixels == 100)
        QCOMPARE(CKvHeadArea::WidthOfPercent(percent), 100);
}

void TestCalibrationPickers::textAnchoredAtItsTop()
{
    // The hint's top is row 3: nothing white above it, white in the rows below. A right-aligned label ends
    // at its anchor.
    CKvBonnetYPos picker;
    picker.m_nBonnetY = 200;
    picker.m_nHorizonY = 120;
    const QImage image = picker.Render();
    QVERIFY(!AnyWhite(image, 0, 0, 479, 2));
    QVERIFY(AnyWhite(image, 3, 3, 200, 12));
    QVERIFY(!AnyWhite(image, 0, 150, 479, 184));  // above the bonnet labels at row 185
    QVERIFY(AnyWhite(image, 3, 185, 100, 199));
    QVERIFY(AnyWhite(image, 440, 185, 477, 199));
    QVERIFY(!AnyWhite(image, 478, 0, 479, 269));
}

void TestCalibrationPickers::pictureStretchedToTheWindow()
{
    // A 200 x 100 picture of four colours fills the whole window, stretched without keeping its shape.
    QImage picture(200, 100, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 100, 50, QColor(200, 0, 0));
    painter.fillRect(100, 0, 100, 50, QColor(0, 200, 0));
    painter.fillRect(0, 50, 100, 50, QColor(0, 0, 200));
    painter.fillRect(100, 50, 100, 50, QColor(200, 200, 0));
    painter.end();
    const QString path = m_dir.filePath("quarters.jpg");
    QVERIFY(picture.save(path, "jpg", 100));

    CKvHeadArea picker;
    picker.SetImagePath(path);
    const QImage image = picker.Render();
    QVERIFY2(image.pixelColor(230, 120).red() > 150 && image.pixelColor(230, 120).green() < 60,
             qPrintable(Rgb(image, 230, 120)));
    QVERIFY2(image.pixelColor(250, 120).green() > 150 && image.pixelColor(250, 120).red() < 60,
             qPrintable(Rgb(image, 250, 120)));
    QVERIFY2(image.pixelColor(230, 150).blue() > 150, qPrintable(Rgb(image, 230, 150)));
    QVERIFY2(image.pixelColor(470, 240).red() > 150 && image.pixelColor(470, 240).green() > 150,
             qPrintable(Rgb(image, 470, 240)));

    // A file that is gone shows black again.
    QVERIFY(QFile::remove(path));
    QCOMPARE_RGB(picker.Render(), 240, 135, 0, 0, 0);
}

void TestCalibrationPickers::unreadablePictureShowsBlack()
{
    const QString path = m_dir.filePath("broken.jpg");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    CKvBonnetYPos picker;
    picker.SetImagePath(path);
    picker.m_nBonnetY = 270;
    picker.m_nHorizonY = 68;
    QCOMPARE_RGB(picker.Render(), 240, 200, 0, 0, 0);
}

QTEST_MAIN(TestCalibrationPickers)
#include "tst_calibration_pickers.moc"
