// The main window on screens of several sizes: virtual screens of the offscreen platform, laid out by main
// before the application starts. The window with its frame stays inside the screen's free area, every bottom
// button with it; where the window's own size does not fit, the pages keep their size and scroll.

#include "MainWindowFixture.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct VirtualScreen {
    const char* name;
    QRect geometry;
};

// Side by side; the first is the primary screen.
const VirtualScreen kScreens[] = {
    {"small", QRect(0, 0, 1024, 768)},
    {"tiny", QRect(1024, 0, 800, 600)},
    {"large", QRect(1824, 0, 1600, 1000)},
};

QScreen* ScreenNamed(const QString& name)
{
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == name)
            return s;
    return nullptr;
}

QString Describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

class TestSmallScreen : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void windowFitsItsScreen_data();
    void windowFitsItsScreen();

private:
    MainWindowFixture m_fx;
};

void TestSmallScreen::cleanup() { m_fx.Stop(); }

void TestSmallScreen::windowFitsItsScreen_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("wholeSizeFits");
    // clang-format off
    QTest::newRow("1024 x 768") << "small" << false;
    QTest::newRow("800 x 600") << "tiny" << false;
    QTest::newRow("1600 x 1000") << "large" << true;
    // clang-format on
}

void TestSmallScreen::windowFitsItsScreen()
{
    QFETCH(QString, screen);
    QFETCH(bool, wholeSizeFits);
    QScreen* target = ScreenNamed(screen);
    QVERIFY2(target, "the virtual screens were not set up");
    CVarnelDlg* dlg = m_fx.Start(0);
    QVERIFY(dlg);
    dlg->setScreen(target);
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));

    const QRect area = target->availableGeometry();
    QVERIFY2(area.contains(dlg->frameGeometry()),
             qPrintable(QStringLiteral("window %1 on %2").arg(Describe(dlg->frameGeometry()), Describe(area))));
    VerifyButtonsInside(dlg, area);

    if (wholeSizeFits) {
        QCOMPARE(dlg->size(), dlg->sizeHint());
        return;
    }
    QVERIFY(dlg->width() < dlg->sizeHint().width() || dlg->height() < dlg->sizeHint().height());
    // Each page keeps at least its own minimum size: what does not fit scrolls, nothing is squeezed.
    const QList<CKvPage*> pages = dlg->TopLevelPages();
    for (int i = 0; i < pages.size(); ++i) {
        dlg->m_tab->setCurrentIndex(i);
        QCoreApplication::processEvents();
        const QSize least = pages[i]->minimumSizeHint();
        QVERIFY2(pages[i]->width() >= least.width() && pages[i]->height() >= least.height(),
                 qPrintable(dlg->m_tab->tabText(i)));
    }
}

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    QJsonArray screens;
    for (const VirtualScreen& s : kScreens)
        screens.append(QJsonObject{{"name", s.name},
                                   {"x", s.geometry.x()},
                                   {"y", s.geometry.y()},
                                   {"width", s.geometry.width()},
                                   {"height", s.geometry.height()}});
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(QJsonObject{{"screens", screens}}).toJson()) <= 0)
        return 1;
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    QApplication app(argc, argv);
    TestSmallScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_smallscreen.moc"
