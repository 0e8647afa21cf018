#include "MainWindowFixture.h"
#include "app/AboutDlg.h"
#include "app/DlgPassword.h"
#include "app/DlgSetting.h"
#include "app/EncScramble.h"
#include "app/UiSeam.h"
#include "app/VarnelApp.h"
#include "window/VarnelDlg.h"
#include "platform/Environment.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRawFont>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void defaultWindow();
    void editionTitles_data();
    void editionTitles();
    void buttonTextsFromLanguageFile();
    void encodedAppIniAndLanguageFile_data();
    void encodedAppIniAndLanguageFile();
    void splashSteps_data();
    void splashSteps();
    void tabSwitchingShowsOnePage();
    void enterOnTabBarPressesSave();
    void escapeOnMainButtonCloses();
    void passwordFilterMissing();
    void messageBoxesFitTheirCaption_data();
    void messageBoxesFitTheirCaption();
    void startupPromptCentred();
    void koreanItemHasGlyphs();
    void messageBoxesCentredOverTheirWindow();
    void smallDialogsHaveFixedSize();
    void toolIconEverywhere();

private:
    // Builds the main window as the tool does at start-up, in edition `vender`.
    CVarnelDlg* Start(int vender, const QByteArray& langFile = QByteArray());

    MainWindowFixture m_fx;
};

void TestMainWindow::cleanup() { m_fx.Stop(); }

CVarnelDlg* TestMainWindow::Start(int vender, const QByteArray& langFile) { return m_fx.Start(vender, langFile); }

void TestMainWindow::defaultWindow()
{
    CVarnelDlg* dlg = Start(0);
    QCOMPARE(dlg->windowTitle(), QStringLiteral("Configuration Tool"));
    QStringList tabs;
    for (int i = 0; i < dlg->m_tab->count(); ++i)
        tabs << dlg->m_tab->tabText(i);
    QCOMPARE(tabs, (QStringList{"Device", "Record", "Event", "System", "Network", "VXL5"}));
    QVERIFY(dlg->m_tab->currentWidget()->isAncestorOf(&dlg->m_pageDevice));

    dlg->show();
    QStringList shown;
    for (QPushButton* b : {dlg->m_btnAbout, dlg->m_btnSetting, dlg->m_btnInitSdCard, dlg->m_btnClose, dlg->m_btnOpen,
                           dlg->m_btnSave, dlg->m_btnEjectSdCard})
        if (b->isVisible())
            shown << b->text();
    QCOMPARE(shown, (QStringList{"About", "Settings", "Initialize SD Card", "Open", "Save", "Eject SD Card"}));
    QVERIFY(dlg->m_btnSave->isDefault());
    QVERIFY(!dlg->m_dlgWelcome.isVisible());
    QCOMPARE(dlg->m_dlgWelcome.m_pane.m_nStep, 8);
    QCOMPARE(dlg->m_strVersion, ToolVersion());
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(dlg->m_strVersion).hasMatch());
}

void TestMainWindow::editionTitles_data()
{
    QTest::addColumn<int>("vender");
    QTest::addColumn<bool>("withLanguage");
    QTest::addColumn<QString>("title");
    // clang-format off
    QTest::newRow("default") << 0 << false << "Configuration Tool";
    QTest::newRow("default, translated") << 0 << true << "Outil de configuration";
    QTest::newRow("11") << 11 << false << "Orlo Ludo Config Tool";
    QTest::newRow("11 ignores the language file") << 11 << true << "Orlo Ludo Config Tool";
    QTest::newRow("25 ignores the language file") << 25 << true << "Orlo Config Tool";
    QTest::newRow("24") << 24 << false << "Configuration Tool";
    // clang-format on
}

void TestMainWindow::editionTitles()
{
    QFETCH(int, vender);
    QFETCH(bool, withLanguage);
    QFETCH(QString, title);
    CVarnelDlg* dlg =
        Start(vender, withLanguage ? QByteArray("[ETC]\r\nTXCONFIG=Outil de configuration\r\n") : QByteArray());
    QCOMPARE(dlg->windowTitle(), title);
    // The splash and the application's name follow: a window without a title of its own (the save-target
    // chooser, the wait box) and the boxes captioned with the application's name (the format's) show it.
    QCOMPARE(dlg->m_dlgWelcome.m_pane.m_strTitle, title);
    QCOMPARE(CWndWelcomePane::StepText(0, dlg->m_dlgWelcome.m_pane.m_strTitle), "Starting " + title + ".....");
    QCOMPARE(QGuiApplication::applicationDisplayName(), title);
    QCOMPARE(CVarnelApp::AppName(), title);
}

void TestMainWindow::buttonTextsFromLanguageFile()
{
    CVarnelDlg* dlg =
        Start(0, "[ETC]\r\nOPEN=Ouvrir\r\nSAVE=Enregistrer\r\nABOUT=0\r\n[FORMAT]\r\nINITSDCARD=Carte\\nSD\r\n"
                 "[NETWORK]\r\nNETWORKTAB=Réseau\r\n");
    QCOMPARE(dlg->m_btnOpen->text(), QStringLiteral("Ouvrir"));
    QCOMPARE(dlg->m_btnSave->text(), QStringLiteral("Enregistrer"));
    QCOMPARE(dlg->m_btnAbout->text(), QStringLiteral("About"));
    QCOMPARE(dlg->m_btnInitSdCard->text(), QStringLiteral("Carte\nSD"));
    QCOMPARE(dlg->m_tab->tabText(4), QStringLiteral("Réseau"));
}

// App.ini and the language file may be UTF-8 with a byte-order mark or UTF-16LE with one: the edition, the
// language and every text come through, those of the first section included.
void TestMainWindow::encodedAppIniAndLanguageFile_data()
{
    QTest::addColumn<QString>("encoding");
    // clang-format off
    QTest::newRow("UTF-8 with mark") << "UTF-8";
    QTest::newRow("UTF-16LE with mark") << "UTF-16LE";
    // clang-format on
}

void TestMainWindow::encodedAppIniAndLanguageFile()
{
    QFETCH(QString, encoding);
    const auto encode = [&encoding](const QString& text) { return EncodedText(text, encoding); };
    Start(0);
    WriteFile(m_fx.Path(QStringLiteral("bin/App.ini")), encode(QStringLiteral("[GUI]\r\nVender=5\r\nLanguage=16\r\n")));
    WriteFile(m_fx.Path(QStringLiteral("bin/selvolang_fr.ini")),
              encode(QStringLiteral("[ETC]\r\nTXCONFIG=Outil de configuration\r\nOPEN=Ouvrir\r\n"
                                    "[EVENT]\r\nSPEEDTAB=Vitesse\r\nEVENTTAB=Événement\r\n")));
    QVERIFY(QFile::remove(theApp.m_strUserAppIni));  // the next start copies the new one
    theApp.LoadEdition(m_fx.Path(QStringLiteral("bin")));
    CVarnelDlg* dlg = m_fx.StartAgain();
    QCOMPARE(theApp.m_nVender, 5);
    QCOMPARE(theApp.m_nLanguage, 16);
    QCOMPARE(dlg->windowTitle(), QStringLiteral("Outil de configuration"));
    QCOMPARE(dlg->m_btnOpen->text(), QStringLiteral("Ouvrir"));
    QCOMPARE(dlg->m_tab->tabText(2), QStringLiteral("Événement"));
    QCOMPARE(dlg->m_pageEvent.m_tab->tabText(1), QStringLiteral("Vitesse"));
}

void TestMainWindow::splashSteps_data()
{
    QTest::addColumn<int>("step");
    for (int step = 0; step <= 9; ++step)
        // clang-format off
        QTest::addRow("step %d", step) << step;
    // clang-format on
}

void TestMainWindow::splashSteps()
{
    QFETCH(int, step);
    CWndWelcomePane pane;
    pane.m_nStep = step;
    QImage image(340, 190, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        pane.DrawPane(painter);
    }
    const QRgb bar = qRgb(222, 222, 222);
    const int right = 50 + 30 * step;  // exclusive end of the bar
    QCOMPARE(image.pixel(20, 175), bar);
    QCOMPARE(image.pixel(std::min(right, 340) - 1, 175), bar);
    if (right < 340)
        QVERIFY(image.pixel(right, 175) != bar);
    QVERIFY(image.pixel(19, 175) != bar);
    QVERIFY(image.pixel(30, 174) != bar);
    QVERIFY(image.pixel(30, 176) != bar);
    QCOMPARE(CWndWelcomePane::StepText(step).isEmpty(), step > 8);
}

void TestMainWindow::tabSwitchingShowsOnePage()
{
    CVarnelDlg* dlg = Start(0);
    dlg->show();
    dlg->m_tab->setCurrentIndex(3);
    int visible = 0;
    for (CKvPage* page : dlg->TopLevelPages())
        visible += page->isVisible() ? 1 : 0;
    QCOMPARE(visible, 1);
    QVERIFY(dlg->m_pageSystem.isVisible());
}

void TestMainWindow::enterOnTabBarPressesSave()
{
    CVarnelDlg* dlg = Start(0);
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    QSignalSpy saved(dlg->m_btnSave, &QPushButton::clicked);
    dlg->m_tab->tabBar()->setFocus();
    QTest::keyClick(dlg->m_tab->tabBar(), Qt::Key_Return);
    QCOMPARE(saved.count(), 1);
    QVERIFY(dlg->isVisible());
}

void TestMainWindow::escapeOnMainButtonCloses()
{
    CVarnelDlg* dlg = Start(0);
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    QSignalSpy rejected(dlg, &QDialog::rejected);
    dlg->m_btnOpen->setFocus();
    QTest::keyClick(dlg->m_btnOpen, Qt::Key_Escape);
    QCOMPARE(rejected.count(), 1);
    QVERIFY(!dlg->isVisible());
}

void TestMainWindow::passwordFilterMissing()
{
    CVarnelDlg* dlg = Start(0);
    QCOMPARE(dlg->m_hPasswordFilterLib, nullptr);
    QCOMPARE(dlg->m_bPasswordFilter, 0);
}

// A message box is wide enough for its caption as a title bar shows it (bold), with room for the bar's icon
// and buttons (about six lines' height), whatever the length of its text.
void TestMainWindow::messageBoxesFitTheirCaption_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    // clang-format off
    QTest::newRow("short text") << "Format Complete" << "Configuration Tool";
    QTest::newRow("one word") << "OK" << "Configuration Tool";
    QTest::newRow("application name") << "Format Error" << "varnel-config";
    // clang-format on
}

void TestMainWindow::messageBoxesFitTheirCaption()
{
    QFETCH(QString, text);
    QFETCH(QString, caption);
    int width = 0;
    QString shownCaption;
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        width = box->width();
        shownCaption = box->windowTitle();
        box->accept();
    });
    ui::MessageBox(nullptr, text, caption);
    QCOMPARE(shownCaption, caption);
    QFont bold = QApplication::font("QMessageBox");
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int needed = metrics.horizontalAdvance(caption) + 6 * metrics.height();
    QVERIFY2(width >= needed, qPrintable(QString("%1 < %2").arg(width).arg(needed)));
}

// The number prompt sits centred over the window it asks for: at start-up, when only the splash is up, the
// middle of the screen; later the main window. Its place is one the program asked for (a window manager
// keeps such a place; one that Qt merely chose, it may override).
void TestMainWindow::startupPromptCentred()
{
    CVarnelDlg* dlg = Start(0);
    WriteFile(dlg->DefaultSettingsFile(),
              "[RECORD]\r\nENC_USERPWD=" + QByteArray::number(ScrambleEncNumber(4321)) + "\r\n");
    QRect placed;
    bool explicitPlace = false;
    int prompts = 0;
    ui::SetModalHook([&](QDialog& dialog) {
        if (qobject_cast<CDlgPassword*>(&dialog)) {
            ++prompts;
            dialog.show();
            placed = dialog.frameGeometry();
            explicitPlace = dialog.testAttribute(Qt::WA_Moved);
            dialog.hide();
        }
        return int(QDialog::Accepted);
    });
    dlg = m_fx.StartAgain();
    QCOMPARE(prompts, 1);
    const QRect screen = dlg->screen()->availableGeometry();
    QVERIFY2(
        (placed.center() - screen.center()).manhattanLength() <= 4,
        qPrintable(
            QString("prompt at %1,%2 %3x%4").arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())));
    QVERIFY(explicitPlace);

    dlg->move(20, 30);
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    dlg->LoadSettingsFile(QString());
    QCOMPARE(prompts, 2);
    QVERIFY((placed.center() - dlg->frameGeometry().center()).manhattanLength() <= 4);
    QVERIFY(explicitPlace);
}

// The language dialog's Korean item can be drawn: a font with Korean glyphs is installed (the install script
// adds one), so it does not show as empty boxes.
void TestMainWindow::koreanItemHasGlyphs()
{
    Start(0);
    CDlgSetting dlg;
    QString korean;
    for (int i = 0; i < dlg.m_cboLanguage->count(); ++i)
        if (dlg.m_cboLanguage->itemData(i).toInt() == 1)
            korean = dlg.m_cboLanguage->itemText(i);
    QCOMPARE(korean, QStringLiteral("한국어"));
    const QStringList families = QFontDatabase::families(QFontDatabase::Korean);
    QVERIFY2(!families.isEmpty(), "no font with Korean glyphs is installed");
    bool drawable = false;
    for (const QString& family : families) {
        const QRawFont raw = QRawFont::fromFont(QFont(family), QFontDatabase::Korean);
        bool all = raw.isValid();
        for (const QChar c : korean)
            all = all && raw.supportsCharacter(c);
        drawable = drawable || all;
    }
    QVERIFY(drawable);
}

namespace {

// Answers every real message box as soon as it has shown, noting where it showed and where the main window's
// splash was.
class BoxWatcher : public QObject {
public:
    BoxWatcher() { qApp->installEventFilter(this); }
    ~BoxWatcher() override { qApp->removeEventFilter(this); }

    QList<QRect> m_boxes;
    QList<bool> m_explicit;   // placed by the program, as a window manager keeps it
    QList<QRect> m_splashes;  // the splash's place while the box showed; empty when it was not up

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box && event->type() == QEvent::Show)
            QTimer::singleShot(0, box, [this, box] {
                m_boxes << box->frameGeometry();
                m_explicit << box->testAttribute(Qt::WA_Moved);
                const CDlgWelcome& splash = static_cast<CVarnelDlg*>(g_pMainDlg)->m_dlgWelcome;
                m_splashes << (splash.isVisible() ? splash.frameGeometry() : QRect());
                box->accept();
            });
        return false;
    }
};

QString Place(const QRect& r) { return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

}  // namespace

// A message box sits centred over its window: at start-up, while only the splash shows (here not in the middle
// of the screen), over the splash; later over the main window, wherever that is.
void TestMainWindow::messageBoxesCentredOverTheirWindow()
{
    CVarnelDlg* dlg = Start(0);
    WriteFile(dlg->DefaultSettingsFile(),
              "[RECORD]\r\nENC_USERPWD=" + QByteArray::number(ScrambleEncNumber(4321)) + "\r\n");
    ui::SetMessageBoxHook(nullptr);
    ui::SetModalHook([](QDialog& dialog) {
        if (qobject_cast<CDlgPassword*>(&dialog))
            static_cast<CVarnelDlg*>(g_pMainDlg)->m_dlgWelcome.move(30, 40);
        return int(QDialog::Rejected);
    });
    BoxWatcher watcher;
    dlg = m_fx.StartAgain();
    QCOMPARE(watcher.m_boxes.size(), 1);
    QCOMPARE(watcher.m_splashes.first().topLeft(), QPoint(30, 40));
    QVERIFY2((watcher.m_boxes.first().center() - watcher.m_splashes.first().center()).manhattanLength() <= 4,
             qPrintable("box " + Place(watcher.m_boxes.first()) + ", splash " + Place(watcher.m_splashes.first())));
    QVERIFY(watcher.m_explicit.first());

    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    dlg->move(20, 30);
    ui::ToolMessage(dlg, QStringLiteral("Settings File Save Canceled."));
    QCOMPARE(watcher.m_boxes.size(), 2);
    QVERIFY2((watcher.m_boxes.last().center() - dlg->frameGeometry().center()).manhattanLength() <= 4,
             qPrintable("box " + Place(watcher.m_boxes.last()) + ", window " + Place(dlg->frameGeometry())));
    QVERIFY(watcher.m_explicit.last());
}

// The about box and the settings dialog have the one size their contents need: nothing to resize.
void TestMainWindow::smallDialogsHaveFixedSize()
{
    CVarnelDlg* dlg = Start(0);
    dlg->show();
    CAboutDlg about(dlg->m_strVersion, dlg);
    CDlgSetting setting(dlg);
    for (QDialog* box : QList<QDialog*>{&about, &setting}) {
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QCOMPARE(box->minimumSize(), box->maximumSize());
        QCOMPARE(box->size(), box->sizeHint());
        box->hide();
    }
}

// The tool's own icon: on the main window, the splash, every other window of the tool and in the about box.
void TestMainWindow::toolIconEverywhere()
{
    CVarnelDlg* dlg = Start(0);
    // Pixmaps hold premultiplied colours: the file's picture is compared so too.
    const QImage drawn =
        QImage(QStringLiteral(":/icons/varnel-32.png")).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QVERIFY(!drawn.isNull());
    const auto at32 = [](const QIcon& icon) {
        return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    QCOMPARE(at32(dlg->windowIcon()), drawn);
    QCOMPARE(at32(dlg->m_dlgWelcome.windowIcon()), drawn);
    QCOMPARE(at32(QGuiApplication::windowIcon()), drawn);
    CAboutDlg about(dlg->m_strVersion, dlg);
    QCOMPARE(about.m_lblIcon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), drawn);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
