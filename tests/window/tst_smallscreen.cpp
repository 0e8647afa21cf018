// The main window on screens of several sizes: virtual screens of the offscreen platform, laid out by main
// before the application starts. The window with its frame stays inside the screen's free area, every bottom
// button with it; where the window's own size does not fit, the pages keep their size and scroll. Every tab
// bar stays in view: each page scrolls on its own under its tab bar, and only up and down.

#include "MainWindowFixture.h"

#include "pages/assist/DlgSetEventDsm.h"

#include <QApplication>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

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

// Makes every tab of the main window and of its tab hosts current in turn and runs `check` with the tab's
// name ("Event / DSM").
void VisitTabs(CVarnelDlg* dlg, const std::function<void(const QString&)>& check)
{
    const QList<CKvPage*> pages = dlg->TopLevelPages();
    for (int i = 0; i < dlg->m_tab->count(); ++i) {
        dlg->m_tab->setCurrentIndex(i);
        QCoreApplication::processEvents();
        auto* host = qobject_cast<CKvTabHost*>(pages[i]);
        if (!host) {
            check(dlg->m_tab->tabText(i));
            continue;
        }
        for (int j = 0; j < host->m_tab->count(); ++j) {
            host->m_tab->setCurrentIndex(j);
            QCoreApplication::processEvents();
            check(dlg->m_tab->tabText(i) + QStringLiteral(" / ") + host->m_tab->tabText(j));
        }
    }
}

template <class T> T* Enclosing(QWidget* widget, const QWidget* window)
{
    for (QWidget* w = widget->parentWidget(); w && w != window; w = w->parentWidget())
        if (auto* found = qobject_cast<T*>(w))
            return found;
    return nullptr;
}

// The height `page` needs at its present width.
int NeededHeight(const QWidget* page)
{
    return page->hasHeightForWidth() ? page->heightForWidth(page->width()) : page->minimumSizeHint().height();
}

}  // namespace

class TestSmallScreen : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void windowFitsItsScreen_data();
    void windowFitsItsScreen();
    void tabBarsStayInView_data();
    void tabBarsStayInView();
    void seatPanelAboveTheEventTableWhenShort_data();
    void seatPanelAboveTheEventTableWhenShort();

private:
    // Builds the main window of edition `vender` and shows it on the virtual screen `screen`; null when it
    // could not (the test fails).
    CVarnelDlg* ShowOn(const QString& screen, int vender = 0);

    MainWindowFixture m_fx;
};

CVarnelDlg* TestSmallScreen::ShowOn(const QString& screen, int vender)
{
    QScreen* target = ScreenNamed(screen);
    CVarnelDlg* dlg = target ? m_fx.Start(vender) : nullptr;
    if (!dlg)
        return nullptr;
    dlg->setScreen(target);
    dlg->show();
    return QTest::qWaitForWindowExposed(dlg) ? dlg : nullptr;
}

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
    CVarnelDlg* dlg = ShowOn(screen);
    QVERIFY2(dlg, "the virtual screens were not set up");

    const QRect area = ScreenNamed(screen)->availableGeometry();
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

void TestSmallScreen::tabBarsStayInView_data()
{
    QTest::addColumn<int>("vender");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("wholeSizeFits");
    // Editions whose pages differ: 5 (the speed page), 11 and 25, 24.
    for (const int vender : {0, 5, 11, 24, 25}) {
        QTest::addRow("edition %d, 1024 x 768", vender) << vender << "small" << false;
        QTest::addRow("edition %d, 1600 x 1000", vender) << vender << "large" << true;
    }
}

// On every tab and sub-tab: no tab bar lies inside a scrolled area, so none scrolls away with its page;
// each page has its own scroll area under its tab bar, scrolls only up and down, and is nowhere squeezed.
// Where the whole window fits, nothing scrolls.
void TestSmallScreen::tabBarsStayInView()
{
    QFETCH(int, vender);
    QFETCH(QString, screen);
    QFETCH(bool, wholeSizeFits);
    CVarnelDlg* dlg = ShowOn(screen, vender);
    QVERIFY2(dlg, "the virtual screens were not set up");
    QCOMPARE(dlg->size() == dlg->sizeHint(), wholeSizeFits);

    int leaves = 0;
    VisitTabs(dlg, [&](const QString& tab) {
        if (QTest::currentTestFailed())
            return;
        for (QTabBar* bar : dlg->findChildren<QTabBar*>()) {
            if (!bar->isVisible())
                continue;
            QVERIFY2(!Enclosing<QAbstractScrollArea>(bar, dlg), qPrintable(tab + ": a tab bar scrolls"));
            QVERIFY2(dlg->rect().contains(QRect(bar->mapTo(dlg, QPoint(0, 0)), bar->size())),
                     qPrintable(tab + ": a tab bar lies outside the window"));
        }
        for (QScrollArea* area : dlg->findChildren<QScrollArea*>()) {
            if (!area->isVisible())
                continue;
            QVERIFY2(area->horizontalScrollBar()->maximum() == 0,
                     qPrintable(QStringLiteral("%1: %2 px to scroll sideways")
                                    .arg(tab)
                                    .arg(area->horizontalScrollBar()->maximum())));
            if (wholeSizeFits)
                QVERIFY2(area->verticalScrollBar()->maximum() == 0, qPrintable(tab + ": the page scrolls"));
        }
        // The page of the tab: inside a scroll area of its own, with all the room it needs.
        CKvPage* page = nullptr;
        for (CKvPage* p : dlg->findChildren<CKvPage*>())
            if (p->isVisible() && !qobject_cast<CKvTabHost*>(p))
                page = p;
        QVERIFY2(page, qPrintable(tab));
        ++leaves;
        QVERIFY2(Enclosing<QScrollArea>(page, dlg), qPrintable(tab + ": the page does not scroll"));
        QVERIFY2(page->width() >= page->minimumSizeHint().width() && page->height() >= NeededHeight(page),
                 qPrintable(QStringLiteral("%1: %2x%3 for a page of at least %4x%5")
                                .arg(tab)
                                .arg(page->width())
                                .arg(page->height())
                                .arg(page->minimumSizeHint().width())
                                .arg(NeededHeight(page))));
    });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(leaves, vender == 5 ? 13 : 12);
}

void TestSmallScreen::seatPanelAboveTheEventTableWhenShort_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("above");
    // clang-format off
    QTest::newRow("1024 x 768") << "small" << true;
    QTest::newRow("1600 x 1000") << "large" << false;
    // clang-format on
}

// The DSM page holds more than 1024 pixels give side by side: there its seat panel goes above its event
// table; where the width allows, the two stand side by side.
void TestSmallScreen::seatPanelAboveTheEventTableWhenShort()
{
    QFETCH(QString, screen);
    QFETCH(bool, above);
    CVarnelDlg* dlg = ShowOn(screen);
    QVERIFY2(dlg, "the virtual screens were not set up");
    CDlgSetEvent& event = dlg->m_pageEvent;
    dlg->m_tab->setCurrentIndex(dlg->TopLevelPages().indexOf(&event));
    event.m_tab->setCurrentIndex(event.m_tab->count() - 1);
    QCoreApplication::processEvents();
    const CDlgSetEventDsm& dsm = event.m_pageDsm;
    QVERIFY(dsm.isVisible());
    const QRect seats = dsm.m_grpHeadArea->geometry();
    const QRect table = dsm.m_grpDsmType->geometry();
    QVERIFY(!seats.intersects(table));
    if (above) {
        QVERIFY2(seats.bottom() < table.top(), qPrintable(Describe(seats) + " / " + Describe(table)));
        QCOMPARE(seats.left(), table.left());
    } else {
        QVERIFY2(seats.right() < table.left(), qPrintable(Describe(seats) + " / " + Describe(table)));
        QCOMPARE(seats.top(), table.top());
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
