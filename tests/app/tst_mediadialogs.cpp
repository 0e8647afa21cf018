/*
 * Tests the save-target chooser CDlgSelectMedia and the folder browser CPathDialog with no one at
 * the keyboard. init installs a volume provider that returns nothing, a language file path that
 * does not exist, a modal hook and a message box hook. The modal hook shows each dialog and runs
 * the script in m_onChooser or m_onBrowser for its kind, recording the browser's title and mode
 * first. It then rejects any dialog the script left visible, so a dialog run through it never
 * waits for a person. Tests set providers to Card lists, build a tree of folders, files and links
 * with MakeTree, and compare button texts, enabled states and results; cleanup resets every hook
 * and restores the language file.
 */
#include "app/DlgSelectMedia.h"
#include "app/PathDialog.h"
#include "app/UiSeam.h"
#include "app/VarnelApp.h"
#include "platform/Volumes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <functional>
#include <memory>

using platform::VolumeInfo;

namespace {

// Bytes in a GiB: the texts print sizes in this unit, labelled GB.
constexpr quint64 GiB = quint64(1) << 30;

// Builds a VolumeInfo with vfat as its file system. removable defaults to true, so a fixed disk
// must pass false. An empty mount point is used below for a listed card that is not mounted.
VolumeInfo Card(const QString& mountPoint, const QString& device, const QString& label, quint64 freeBytes,
                quint64 totalBytes, bool removable = true)
{
    VolumeInfo v;
    v.mountPoint = mountPoint;
    v.device = device;
    v.label = label;
    v.fileSystem = QStringLiteral("vfat");
    v.freeBytes = freeBytes;
    v.totalBytes = totalBytes;
    v.removable = removable;
    return v;
}

// Texts of the chooser's four media buttons in order; a button with no card has empty text.
QStringList Texts(const CDlgSelectMedia& dlg)
{
    QStringList texts;
    for (QPushButton* b : dlg.m_btnMedia)
        texts << b->text();
    return texts;
}

QList<bool> Enabled(const CDlgSelectMedia& dlg)
{
    QList<bool> enabled;
    for (QPushButton* b : dlg.m_btnMedia)
        enabled << b->isEnabled();
    return enabled;
}

}  // namespace

// A null script means the dialog is only shown and then rejected by the modal hook.
class TestMediaDialogs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // Save-target chooser
    void chooserListsLabelledCards();
    void buttonText_data();
    void buttonText();
    void emptyButtonsStayDisabled();
    void mediaButtonGivesMountPoint_data();
    void mediaButtonGivesMountPoint();
    void rescanOnActivation();
    void folderButton_data();
    void folderButton();
    void cancelledFolderKeepsChooserOpen();
    void chooserTexts();

    // Folder browser
    void selectionRules_data();
    void selectionRules();
    void typedTextEnablesOk_data();
    void typedTextEnablesOk();
    void cancelReturnsMinusOne_data();
    void cancelReturnsMinusOne();
    void treeRefusesRenaming();
    void cardListHoldsUnmountedCards();

private:
    // A path inside the temporary folder, valid only between init and cleanup.
    QString Tmp(const QString& name) const { return m_dir->filePath(name); }
    // Makes the folders, files and links the browser tests select.
    void MakeTree();

    // What the user does in the next modal dialog of each kind; the dialog is shown first.
    std::function<void(CDlgSelectMedia&)> m_onChooser;
    std::function<void(CPathDialog&)> m_onBrowser;
    // The title and m_nRemovableOnly of the last browser the hook saw. init resets them to empty
    // and -1, so a test can tell whether a browser was shown at all.
    QString m_browserTitle;
    int m_browserMode = -1;
    // Saved in init and restored in cleanup, because tests point theApp at their own language
    // file.
    QString m_savedLangFile;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestMediaDialogs::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_onChooser = nullptr;
    m_onBrowser = nullptr;
    m_browserTitle.clear();
    m_browserMode = -1;
    m_savedLangFile = theApp.m_strLangFile;
    // This file is never created, so every dialog text takes its English default.
    theApp.m_strLangFile = Tmp(QStringLiteral("no-language.ini"));  // English defaults
    // No volumes at all, unless a test sets its own provider.
    platform::SetVolumeProvider([] { return QList<VolumeInfo>(); });
    ui::SetModalHook([this](QDialog& d) {
        d.show();
        // The script runs after show(), so clicks and visibility checks act on a real window.
        if (auto* chooser = qobject_cast<CDlgSelectMedia*>(&d); chooser && m_onChooser) {
            m_onChooser(*chooser);
        } else if (auto* browser = qobject_cast<CPathDialog*>(&d); browser && m_onBrowser) {
            // Recorded before the script runs, while the browser is surely still open.
            m_browserTitle = browser->m_lblTitle->text();
            m_browserMode = browser->m_nRemovableOnly;
            m_onBrowser(*browser);
        }
        // A dialog the script left open is closed as the close box would.
        if (d.isVisible())
            d.reject();
        // The dialog's result is the hook's return: Accepted if the script accepted it, Rejected
        // after the close above.
        return d.result();
    });
    // No test expects a message box; one that appears is logged and answered with IDCANCEL instead
    // of blocking the run.
    ui::SetMessageBoxHook([](const QString& text, const QString&, int) {
        qWarning("unexpected message box: %s", qPrintable(text));
        return int(ui::IDCANCEL);
    });
}

void TestMediaDialogs::cleanup()
{
    // Hooks and providers are kept by ui and platform, not by this object, so each is reset for
    // the next test's init.
    ui::SetModalHook(nullptr);
    ui::SetMessageBoxHook(nullptr);
    platform::SetVolumeProvider(nullptr);
    platform::SetRemovableDeviceProvider(nullptr);
    theApp.m_strLangFile = m_savedLangFile;
    m_dir.reset();
}

void TestMediaDialogs::chooserListsLabelledCards()
{
    // Only removable volumes whose label matches KAVLN, case included, get a button. A device seen
    // twice gets one button, at its first mount point. With four buttons, the fifth matching card
    // gets none.
    platform::SetVolumeProvider([] {
        return QList<VolumeInfo>{
            Card("/", "/dev/nvme0n1p2", "KAVLN", 100 * GiB, 400 * GiB, false),  // fixed disk: never offered
            Card("/media/a", "/dev/sdb1", "KAVLN", 1 * GiB, 2 * GiB),
            Card("/media/lower", "/dev/sdc1", "kavln", 1 * GiB, 2 * GiB),  // case counts
            Card("/media/b", "/dev/sdd1", "KAVLN", 2 * GiB, 4 * GiB),
            Card("/media/other", "/dev/sde1", "NO NAME", 1 * GiB, 2 * GiB),
            Card("/media/b-again", "/dev/sdd1", "KAVLN", 2 * GiB, 4 * GiB),  // same card mounted twice
            Card("/media/c", "/dev/sdf1", "KAVLN", 3 * GiB, 8 * GiB),
            Card("/media/d", "/dev/sdg1", "KAVLN", 4 * GiB, 16 * GiB),
            Card("/media/e", "/dev/sdh1", "KAVLN", 5 * GiB, 32 * GiB),  // fifth card: no button left
        };
    });
    CDlgSelectMedia dlg;
    dlg.show();
    // Each text is the mount point, two blanks, the label, then free and total in GB with two
    // decimals: 1 GiB free of 2 GiB gives (1.00GB/2.00GB).
    QCOMPARE(Texts(dlg), (QStringList{"/media/a  KAVLN (1.00GB/2.00GB)", "/media/b  KAVLN (2.00GB/4.00GB)",
                                      "/media/c  KAVLN (3.00GB/8.00GB)", "/media/d  KAVLN (4.00GB/16.00GB)"}));
    QCOMPARE(Enabled(dlg), (QList<bool>{true, true, true, true}));
    // m_strDriveRoots holds the mount point behind each button, in button order.
    QCOMPARE(QStringList(std::begin(dlg.m_strDriveRoots), std::end(dlg.m_strDriveRoots)),
             (QStringList{"/media/a", "/media/b", "/media/c", "/media/d"}));
}

void TestMediaDialogs::buttonText_data()
{
    QTest::addColumn<QString>("mount");
    // Sizes are in bytes; the text divides them by 2^30 and cuts after two decimals.
    QTest::addColumn<quint64>("freeBytes");
    QTest::addColumn<quint64>("totalBytes");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("7.999 GiB is truncated, not rounded") << "/media/card" << quint64(7.999 * GiB) << 8 * GiB << "/media/card  KAVLN (7.99GB/8.00GB)";
    QTest::newRow("one byte short of 1 GiB") << "/media/card" << GiB - 1 << GiB << "/media/card  KAVLN (0.99GB/1.00GB)";
    QTest::newRow("exact hundredths stay") << "/media/card" << GiB / 4 << GiB / 2 << "/media/card  KAVLN (0.25GB/0.50GB)";
    // 31902400512 / 1073741824 is 29.711 and 31914983424 / 1073741824 is 29.723, each cut to two
    // decimals.
    QTest::newRow("a 32 GB card") << "/run/media/u/KAVLN" << quint64(31902400512) << quint64(31914983424) << "/run/media/u/KAVLN  KAVLN (29.71GB/29.72GB)";
    QTest::newRow("empty card of nothing") << "/media/card" << quint64(0) << quint64(0) << "/media/card  KAVLN (0.00GB/0.00GB)";
    // The text is not shortened, even when sizes run to four digits and the mount point holds a
    // space.
    QTest::newRow("wider than the width") << "/media/my card" << 1000 * GiB << 2000 * GiB << "/media/my card  KAVLN (1000.00GB/2000.00GB)";
    // clang-format on
}

void TestMediaDialogs::buttonText()
{
    QFETCH(QString, mount);
    QFETCH(quint64, freeBytes);
    QFETCH(quint64, totalBytes);
    QFETCH(QString, text);
    platform::SetVolumeProvider(
        [=] { return QList<VolumeInfo>{Card(mount, "/dev/sdb1", "KAVLN", freeBytes, totalBytes)}; });
    CDlgSelectMedia dlg;
    dlg.show();
    QCOMPARE(dlg.m_btnMedia[0]->text(), text);
}

void TestMediaDialogs::emptyButtonsStayDisabled()
{
    platform::SetVolumeProvider([] {
        return QList<VolumeInfo>{Card("/media/a", "/dev/sdb1", "KAVLN", GiB, 2 * GiB),
                                 Card("/media/b", "/dev/sdc1", "KAVLN", GiB, 2 * GiB)};
    });
    CDlgSelectMedia dlg;
    dlg.show();
    // Two cards fill the first two of the four buttons. The others stay disabled, with empty text
    // and no root, while the folder button stays enabled.
    QCOMPARE(Enabled(dlg), (QList<bool>{true, true, false, false}));
    QCOMPARE(dlg.m_btnMedia[2]->text(), QString());
    QVERIFY(dlg.m_strDriveRoots[3].isEmpty());
    QVERIFY(dlg.m_btnFolder->isEnabled());

    // The cards go away: every button is emptied and disabled on the next scan.
    platform::SetVolumeProvider([] { return QList<VolumeInfo>(); });
    // ScanDrives rebuilds all four buttons from the provider; a card that is gone leaves no stale
    // text or root.
    dlg.ScanDrives();
    QCOMPARE(Texts(dlg), (QStringList{"", "", "", ""}));
    QCOMPARE(Enabled(dlg), (QList<bool>{false, false, false, false}));
    QVERIFY(dlg.m_strDriveRoots[0].isEmpty());
}

void TestMediaDialogs::mediaButtonGivesMountPoint_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("code");
    // clang-format off
    QTest::newRow("first") << 0 << "/media/a/" << int(QDialog::Accepted);
    QTest::newRow("second, with a space") << 1 << "/media/my card/" << int(QDialog::Accepted);
    // A card mounted on / gives / alone, while other mount points get one trailing slash.
    QTest::newRow("a card mounted on the root") << 2 << "/" << int(QDialog::Accepted);
    // The empty button is disabled, so the click does nothing and the hook rejects the chooser
    // still open.
    QTest::newRow("an empty button does nothing") << 3 << "" << int(QDialog::Rejected);
    // clang-format on
}

void TestMediaDialogs::mediaButtonGivesMountPoint()
{
    QFETCH(int, button);
    QFETCH(QString, result);
    QFETCH(int, code);
    platform::SetVolumeProvider([] {
        return QList<VolumeInfo>{Card("/media/a", "/dev/sdb1", "KAVLN", GiB, 2 * GiB),
                                 Card("/media/my card", "/dev/sdc1", "KAVLN", GiB, 2 * GiB),
                                 Card("/", "/dev/sdd1", "KAVLN", GiB, 2 * GiB)};
    });
    // The click on a filled button accepts and closes the chooser, so RunModal returns Accepted
    // and m_strResult holds the path.
    m_onChooser = [button](CDlgSelectMedia& dlg) { QTest::mouseClick(dlg.m_btnMedia[button], Qt::LeftButton); };
    CDlgSelectMedia dlg;
    QCOMPARE(ui::RunModal(dlg), code);
    QCOMPARE(dlg.m_strResult, result);
}

void TestMediaDialogs::rescanOnActivation()
{
    QList<VolumeInfo> cards{Card("/media/a", "/dev/sdc1", "KAVLN", GiB, 2 * GiB)};
    // Captured by reference, so the list can change after the chooser was built.
    platform::SetVolumeProvider([&cards] { return cards; });
    CDlgSelectMedia dlg;
    dlg.show();
    dlg.activateWindow();
    // qWaitForWindowActive gives false if the window never becomes active, and the case then fails
    // here, not at the text check.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(Texts(dlg), (QStringList{"/media/a  KAVLN (1.00GB/2.00GB)", "", "", ""}));

    // A card goes in while another window is in front; the chooser lists it once it is active again.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // Prepended, so the new card must take the first button once the chooser scans again on
    // activation.
    cards.prepend(Card("/media/new", "/dev/sdb1", "KAVLN", 3 * GiB, 4 * GiB));
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(Texts(dlg), (QStringList{"/media/new  KAVLN (3.00GB/4.00GB)", "/media/a  KAVLN (1.00GB/2.00GB)", "", ""}));
    QCOMPARE(dlg.m_strDriveRoots[0], QStringLiteral("/media/new"));
}

void TestMediaDialogs::folderButton_data()
{
    QTest::addColumn<QString>("typed");   // relative to the temporary folder unless absolute
    QTest::addColumn<QString>("result");  // likewise
    // clang-format off
    QTest::newRow("folder gets one slash") << "folder" << "folder/";
    QTest::newRow("slash not doubled") << "folder/" << "folder/";
    // Root typed as / stays / with no second slash.
    QTest::newRow("root stays root") << "/" << "/";
    // A link typed into the browser gives the folder it points to.
    QTest::newRow("a link gives its folder") << "link-to-folder" << "folder/";
    // clang-format on
}

void TestMediaDialogs::folderButton()
{
    QFETCH(QString, typed);
    QFETCH(QString, result);
    MakeTree();
    // A row's path is relative to the temporary folder unless it starts with a slash.
    const QString typedPath = typed.startsWith('/') ? typed : Tmp(typed);
    const QString expected = result.startsWith('/') ? result : Tmp(result);
    // The folder button opens the browser inside this click; the browser's script types the path
    // and clicks OK.
    m_onChooser = [](CDlgSelectMedia& dlg) { QTest::mouseClick(dlg.m_btnFolder, Qt::LeftButton); };
    m_onBrowser = [typedPath](CPathDialog& dlg) {
        dlg.m_edtPath->setText(typedPath);
        QTest::mouseClick(dlg.m_btnOk, Qt::LeftButton);
    };
    CDlgSelectMedia dlg;
    QCOMPARE(ui::RunModal(dlg), int(QDialog::Accepted));
    QCOMPARE(dlg.m_strResult, expected);
    QCOMPARE(m_browserTitle, QStringLiteral("Select Folder"));
    // The browser opened from the chooser is not in removable-only mode.
    QCOMPARE(m_browserMode, 0);
}

void TestMediaDialogs::cancelledFolderKeepsChooserOpen()
{
    MakeTree();
    platform::SetVolumeProvider([] { return QList<VolumeInfo>{Card("/media/a", "/dev/sdb1", "KAVLN", GiB, 2 * GiB)}; });
    bool stillOpen = false;
    // Starts as "unset" so a result left untouched can be told apart from an empty one.
    QString resultAfterCancel = QStringLiteral("unset");
    m_onChooser = [&](CDlgSelectMedia& dlg) {
        // The browser runs as a nested modal inside this click; once it returns, the chooser must
        // still be open and its result still empty.
        QTest::mouseClick(dlg.m_btnFolder, Qt::LeftButton);
        stillOpen = dlg.isVisible();
        resultAfterCancel = dlg.m_strResult;
        QTest::mouseClick(dlg.m_btnMedia[0], Qt::LeftButton);
    };
    m_onBrowser = [this](CPathDialog& dlg) {
        dlg.SelectPath(Tmp(QStringLiteral("folder")));
        QVERIFY(dlg.m_btnOk->isEnabled());
        // Cancel follows a valid selection, so the selected folder must not reach the chooser.
        QTest::mouseClick(dlg.m_btnCancel, Qt::LeftButton);
    };
    CDlgSelectMedia dlg;
    QCOMPARE(ui::RunModal(dlg), int(QDialog::Accepted));
    QVERIFY(stillOpen);
    QCOMPARE(resultAfterCancel, QString());
    QCOMPARE(dlg.m_strResult, QStringLiteral("/media/a/"));
}

void TestMediaDialogs::chooserTexts()
{
    const QString lang = Tmp(QStringLiteral("lang.ini"));
    QFile f(lang);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[ETC]\r\nSELECTMEDIATOSET=Support\r\nDATAFOLDER=Dossier\r\nSELECTFOLDER=Choisir\r\n");
    f.close();
    theApp.m_strLangFile = lang;
    {
        CDlgSelectMedia dlg;
        // The chooser's window title is empty; the group boxes and the folder button take
        // SELECTMEDIATOSET, DATAFOLDER and SELECTFOLDER from section ETC.
        QCOMPARE(dlg.windowTitle(), QString());
        QCOMPARE(dlg.m_grpMedia->title(), QStringLiteral("Support"));
        QCOMPARE(dlg.m_grpFolder->title(), QStringLiteral("Dossier"));
        QCOMPARE(dlg.m_btnFolder->text(), QStringLiteral("Choisir"));
        m_onChooser = [](CDlgSelectMedia& d) { QTest::mouseClick(d.m_btnFolder, Qt::LeftButton); };
        m_onBrowser = [](CPathDialog& d) { QTest::mouseClick(d.m_btnCancel, Qt::LeftButton); };
        // Cancelling the browser leaves the chooser open, and the hook then rejects it.
        QCOMPARE(ui::RunModal(dlg), int(QDialog::Rejected));
        // The browser takes its title from the SELECTFOLDER text as well.
        QCOMPARE(m_browserTitle, QStringLiteral("Choisir"));
        QCOMPARE(dlg.m_strResult, QString());
    }
}

void TestMediaDialogs::MakeTree()
{
    // The tree is folder/sub, card/config, disk and file.txt, plus five links: to a folder,
    // relative, to a file, dangling and to the card.
    QVERIFY(QDir().mkpath(Tmp(QStringLiteral("folder/sub"))));
    QVERIFY(QDir().mkpath(Tmp(QStringLiteral("card/config"))));
    QVERIFY(QDir().mkpath(Tmp(QStringLiteral("disk"))));
    QFile file(Tmp(QStringLiteral("file.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    QVERIFY(QFile::link(Tmp(QStringLiteral("folder")), Tmp(QStringLiteral("link-to-folder"))));
    // The target is relative, so it resolves against the folder holding the link.
    QVERIFY(QFile::link(QStringLiteral("folder"), Tmp(QStringLiteral("relative-link"))));
    QVERIFY(QFile::link(Tmp(QStringLiteral("file.txt")), Tmp(QStringLiteral("link-to-file"))));
    QVERIFY(QFile::link(Tmp(QStringLiteral("gone")), Tmp(QStringLiteral("dangling-link"))));
    QVERIFY(QFile::link(Tmp(QStringLiteral("card")), Tmp(QStringLiteral("link-to-card"))));
    // "card" is the mount point of a removable volume, "disk" that of a fixed one.
    const QString card = Tmp(QStringLiteral("card")), disk = Tmp(QStringLiteral("disk"));
    // This replaces init's empty provider, so every case that calls MakeTree sees these two
    // volumes.
    platform::SetVolumeProvider([card, disk] {
        return QList<VolumeInfo>{Card(card, "/dev/sdb1", "KAVLN", GiB, 2 * GiB),
                                 Card(disk, "/dev/sda1", "", GiB, 2 * GiB, false)};
    });
}

void TestMediaDialogs::selectionRules_data()
{
    QTest::addColumn<bool>("removableOnly");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("result");  // after OK, relative to the temporary folder
    // clang-format off
    QTest::newRow("normal: folder") << false << "folder" << true << "folder";
    QTest::newRow("normal: folder in a folder") << false << "folder/sub" << true << "folder/sub";
    QTest::newRow("normal: file") << false << "file.txt" << false << "";
    QTest::newRow("normal: link to a folder gives the folder") << false << "link-to-folder" << true << "folder";
    QTest::newRow("normal: relative link to a folder") << false << "relative-link" << true << "folder";
    QTest::newRow("normal: link to a file") << false << "link-to-file" << false << "";
    QTest::newRow("normal: dangling link") << false << "dangling-link" << false << "";
    QTest::newRow("normal: removable mount point") << false << "card" << true << "card";
    QTest::newRow("removable: plain folder") << true << "folder" << false << "";
    QTest::newRow("removable: fixed mount point") << true << "disk" << false << "";
    // In removable-only mode, only a removable card's mount point can be chosen from the tree; a
    // folder on the card, a link to it, or a fixed mount point cannot.
    QTest::newRow("removable: folder on the card") << true << "card/config" << false << "";
    QTest::newRow("removable: link to the card") << true << "link-to-card" << false << "";
    QTest::newRow("removable: file") << true << "file.txt" << false << "";
    QTest::newRow("removable: the card's mount point") << true << "card" << true << "card";
    // clang-format on
}

void TestMediaDialogs::selectionRules()
{
    QFETCH(bool, removableOnly);
    QFETCH(QString, item);
    QFETCH(bool, ok);
    QFETCH(QString, result);
    MakeTree();
    const QString path = Tmp(item);
    // Starts opposite to ok, so a browser that never ran the script fails the comparison.
    bool okEnabled = !ok;
    QString shown = QStringLiteral("unset");
    m_onBrowser = [&](CPathDialog& dlg) {
        QVERIFY(!dlg.m_btnOk->isEnabled());  // nothing selected yet
        // The tree lists a folder in the background; a dangling link is known only once its folder is read.
        dlg.m_model->fetchMore(dlg.m_model->index(m_dir->path()));
        // QTRY_VERIFY keeps the event loop running until the model knows the path or the wait
        // times out.
        QTRY_VERIFY(dlg.m_model->index(path).isValid());
        // SelectPath makes path current in the tree, and the OK button and the text field follow
        // that selection.
        dlg.SelectPath(path);
        QCOMPARE(dlg.m_model->filePath(dlg.m_tree->currentIndex()), path);
        okEnabled = dlg.m_btnOk->isEnabled();
        shown = dlg.m_edtPath->text();
        QTest::mouseClick(dlg.m_btnOk, Qt::LeftButton);  // does nothing while disabled
    };
    // The third argument turns on the removable-only mode.
    CPathDialog dlg(QStringLiteral("Title"), QString(), removableOnly);
    const int code = dlg.DoModal();
    QCOMPARE(okEnabled, ok);
    // The text field shows the selected path only when it can be chosen; otherwise it is empty.
    QCOMPARE(shown, ok ? path : QString());
    // DoModal gives 1 for OK and -1 otherwise; with OK disabled, the hook's reject is what ends
    // the dialog.
    QCOMPARE(code, ok ? 1 : -1);
    if (ok)
        QCOMPARE(dlg.m_strPath, Tmp(result));
}

void TestMediaDialogs::typedTextEnablesOk_data()
{
    QTest::addColumn<bool>("removableOnly");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("result");
    // In the removable-only mode typed text enables OK only for a listed card or a path on one.
    // clang-format off
    QTest::newRow("removable: the card's mount point") << true << "@card" << true << "@card";
    QTest::newRow("removable: a folder on the card") << true << "@card/config" << true << "@card/config";
    // A listed card that is not mounted is accepted by its device name.
    QTest::newRow("removable: a listed card that is not mounted") << true << "/dev/sdc1" << true << "/dev/sdc1";
    QTest::newRow("removable: no such path") << true << "/no/such/card" << false << "";
    QTest::newRow("removable: a folder on no card") << true << "@folder" << false << "";
    QTest::newRow("removable: a fixed disk") << true << "@disk" << false << "";
    // /dev/sda1 is not in the removable-device list, so it is refused even though it is a device.
    QTest::newRow("removable: a device that is no card") << true << "/dev/sda1" << false << "";
    QTest::newRow("removable: a drive letter") << true << "E:" << false << "";
    QTest::newRow("removable: the card by a relative name") << true << "card" << false << "";
    QTest::newRow("removable: ~ is the home folder, no card") << true << "~" << false << "";
    QTest::newRow("normal: an absolute path") << false << "@folder/sub" << true << "@folder/sub";
    QTest::newRow("normal: an absolute path that does not exist yet") << false << "@new" << true << "@new";
    QTest::newRow("normal: typed link resolves") << false << "@link-to-folder" << true << "@folder";
    // A typed link is followed to its folder; a dangling link cannot be followed, so the typed
    // path is kept.
    QTest::newRow("normal: typed dangling link stays") << false << "@dangling-link" << true << "@dangling-link";
    // A relative path would name a folder beside the working directory, which the user cannot see: it is
    // refused even where it names a folder. ~ and ~/ stand for the home folder (here "folder").
    QTest::newRow("normal: empty") << false << "" << false << "";
    QTest::newRow("normal: not even a path") << false << "not a path" << false << "";
    QTest::newRow("normal: a relative name") << false << "relt" << false << "";
    QTest::newRow("normal: a relative name of a folder") << false << "folder" << false << "";
    QTest::newRow("normal: ./ of a folder") << false << "./folder" << false << "";
    QTest::newRow("normal: ../") << false << "../x" << false << "";
    QTest::newRow("normal: ~ alone") << false << "~" << true << "@folder";
    QTest::newRow("normal: ~/ and a folder") << false << "~/sub" << true << "@folder/sub";
    QTest::newRow("normal: ~/ and a folder that does not exist yet") << false << "~/new/sub" << true << "@folder/new/sub";
    // HOME/.. is the temporary folder, and the link there resolves to folder.
    QTest::newRow("normal: ~/ and a link resolves") << false << "~/../link-to-folder" << true << "@folder";
    // Only ~ and ~/ are expanded; ~root counts as a relative name and is refused.
    QTest::newRow("normal: ~user is not expanded") << false << "~root" << false << "";
    // clang-format on
}

void TestMediaDialogs::typedTextEnablesOk()
{
    QFETCH(bool, removableOnly);
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(QString, result);
    MakeTree();
    const QString card = Tmp(QStringLiteral("card"));
    // The removable-only browser's card list comes from this provider: one mounted card and one
    // listed card with no mount point.
    platform::SetRemovableDeviceProvider([card] {
        return QList<VolumeInfo>{Card(card, "/dev/sdb1", "KAVLN", GiB, 2 * GiB),
                                 Card(QString(), "/dev/sdc1", "OLD", 0, 31 * GiB)};
    });
    const QString root = m_dir->path() + QLatin1Char('/');
    // Each @ becomes the temporary folder's path with a trailing slash, known only at run time.
    typed.replace(QLatin1Char('@'), root);
    result.replace(QLatin1Char('@'), root);
    // Relative names are typed from inside the temporary folder, where they name its folders.
    const QString savedCwd = QDir::currentPath();
    const QByteArray savedHome = qgetenv("HOME");
    // The working directory and HOME are process-wide; the guard restores both however the case
    // ends, even on a failed check.
    const auto restore = qScopeGuard([&] {
        QDir::setCurrent(savedCwd);
        qputenv("HOME", savedHome);
    });
    QVERIFY(QDir::setCurrent(m_dir->path()));
    qputenv("HOME", QFile::encodeName(Tmp(QStringLiteral("folder"))));
    m_onBrowser = [&](CPathDialog& dlg) {
        // A file is selected first, so OK starts disabled and any enabling comes from the typed
        // text.
        dlg.SelectPath(Tmp(QStringLiteral("file.txt")));
        QVERIFY(!dlg.m_btnOk->isEnabled());
        QTest::keyClicks(dlg.m_edtPath, typed);
        QCOMPARE(dlg.m_btnOk->isEnabled(), ok);
        // Clearing the field must disable OK again, so OK follows the text and not only the tree.
        dlg.m_edtPath->clear();
        QVERIFY(!dlg.m_btnOk->isEnabled());
        QTest::keyClicks(dlg.m_edtPath, typed);
        QTest::keyClick(dlg.m_edtPath, Qt::Key_Return);  // OK is the default button
    };
    CPathDialog dlg(QStringLiteral("Title"), QString(), removableOnly);
    QCOMPARE(dlg.DoModal(), ok ? 1 : -1);
    if (ok)
        QCOMPARE(dlg.m_strPath, result);
}

void TestMediaDialogs::cancelReturnsMinusOne_data()
{
    // how: 0 clicks Cancel, 1 presses Escape in the tree, 2 closes the window as the close box
    // would.
    QTest::addColumn<int>("how");
    // clang-format off
    QTest::newRow("Cancel button") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("close box") << 2;
    // clang-format on
}

void TestMediaDialogs::cancelReturnsMinusOne()
{
    QFETCH(int, how);
    MakeTree();
    m_onBrowser = [&](CPathDialog& dlg) {
        dlg.SelectPath(Tmp(QStringLiteral("folder")));
        QVERIFY(dlg.m_btnOk->isEnabled());
        if (how == 0)
            QTest::mouseClick(dlg.m_btnCancel, Qt::LeftButton);
        else if (how == 1)
            QTest::keyClick(dlg.m_tree, Qt::Key_Escape);
        else
            dlg.close();
        QVERIFY(!dlg.isVisible());
    };
    CPathDialog dlg(QStringLiteral("Title"), QString(), false);
    // Every way of cancelling gives -1, even with a folder selected.
    QCOMPARE(dlg.DoModal(), -1);
    // A second run that is confirmed counts again.
    m_onBrowser = [](CPathDialog& d) { QTest::mouseClick(d.m_btnOk, Qt::LeftButton); };
    // The same dialog keeps its selection from the first run, so OK alone gives the folder.
    QCOMPARE(dlg.DoModal(), 1);
    QCOMPARE(dlg.m_strPath, Tmp(QStringLiteral("folder")));
}

void TestMediaDialogs::treeRefusesRenaming()
{
    MakeTree();
    CPathDialog dlg(QStringLiteral("Title"), QString(), false);
    dlg.show();
    dlg.SelectPath(Tmp(QStringLiteral("folder")));
    const QModelIndex index = dlg.m_tree->currentIndex();
    QVERIFY(index.isValid());
    // The model must not mark items editable, and F2 must not open an editor, so the tree cannot
    // rename anything.
    QVERIFY(!(dlg.m_model->flags(index) & Qt::ItemIsEditable));
    QTest::keyClick(dlg.m_tree, Qt::Key_F2);
    QVERIFY(dlg.m_tree->findChildren<QLineEdit*>().isEmpty());  // no editor opened
    // The folder and its content are still there after the F2.
    QVERIFY(QFileInfo::exists(Tmp(QStringLiteral("folder/sub"))));
}

void TestMediaDialogs::cardListHoldsUnmountedCards()
{
    MakeTree();
    const QString card = Tmp(QStringLiteral("card"));
    // Three devices: one mounted card and two with no mount point, one of which has an empty
    // label.
    platform::SetRemovableDeviceProvider([card] {
        return QList<VolumeInfo>{Card(card, "/dev/sdb1", "KAVLN", GiB, 2 * GiB),
                                 Card(QString(), "/dev/sdc1", "OLD", 0, 31 * GiB + GiB / 2),
                                 Card(QString(), "/dev/sdd", "", 0, 15 * GiB - 1)};
    });
    QStringList items;
    QStringList chosen;
    m_onBrowser = [&](CPathDialog& dlg) {
        QVERIFY(dlg.m_lstCards->isVisible());
        for (int i = 0; i < dlg.m_lstCards->count(); ++i)
            items << dlg.m_lstCards->item(i)->text();
        // Picking a card that is not mounted gives its device; one that is mounted, its mount point.
        QVERIFY(!dlg.m_btnOk->isEnabled());
        // Rows are picked out of order to show that each pick replaces the field's text; the last
        // pick, row 2, is what OK keeps.
        for (const int row : {1, 0, 2}) {
            dlg.m_lstCards->setCurrentRow(row);
            QVERIFY(dlg.m_btnOk->isEnabled());
            chosen << dlg.m_edtPath->text();
        }
        QTest::mouseClick(dlg.m_btnOk, Qt::LeftButton);
    };
    CPathDialog dlg(QStringLiteral("Title"), QString(), true);
    QCOMPARE(dlg.DoModal(), 1);
    // Each row is the device, two blanks, the label, the total size in GB cut to two decimals,
    // then the mount point or (not mounted). 31.5 GiB shows as 31.50GB, and 15 GiB less one byte
    // as 14.99GB. The empty label leaves three blanks after /dev/sdd.
    QCOMPARE(items, QStringList({"/dev/sdb1  KAVLN (2.00GB)  " + card, "/dev/sdc1  OLD (31.50GB)  (not mounted)",
                                 "/dev/sdd   (14.99GB)  (not mounted)"}));
    QCOMPARE(chosen, QStringList({"/dev/sdc1", card, "/dev/sdd"}));
    QCOMPARE(dlg.m_strPath, QStringLiteral("/dev/sdd"));
    // IsInvalidPath gives 0 for a device in the dialog's card list and 1 for one that is not
    // there.
    QCOMPARE(CPathDialog::IsInvalidPath(QStringLiteral("/dev/sdc1"), &dlg), 0);
    QCOMPARE(CPathDialog::IsInvalidPath(QStringLiteral("/dev/sde1"), &dlg), 1);

    // The folder browser of the save has no card list.
    m_onBrowser = [](CPathDialog& d) { QVERIFY(!d.m_lstCards || d.m_lstCards->isHidden()); };
    CPathDialog normal(QStringLiteral("Title"), QString(), false);
    // The result is not checked: the script only looks at the card list, and the hook then rejects
    // the dialog.
    normal.DoModal();
}

// QTEST_MAIN creates a QApplication here, which the dialogs and widgets need.
QTEST_MAIN(TestMediaDialogs)
#include "tst_mediadialogs.moc"
