#pragma once
// The tool's main window: six page tabs and the tool's commands. It is also the page registry
// (CPageRegistry): it holds the pages and sets g_pMainDlg while it exists.

#include "app/DlgWelcome.h"
#include "app/PageHelpers.h"
#include "app/WorkerThread.h"
#include "pages/PageRegistry.h"
#include "platform/FileRead.h"
#include "platform/ProfileFile.h"

#include <QDialog>
#include <QIcon>
#include <QString>

#include <functional>

class CDlgMessage;
class QLibrary;
class QPushButton;
class QTabWidget;

class CVarnelDlg : public QDialog, public CPageRegistry {
    Q_OBJECT
public:
    explicit CVarnelDlg(QWidget* parent = nullptr);
    ~CVarnelDlg() override;

    // Shows the splash, builds the tabs and pages, loads the default settings file.
    void OnInitDialog();

    // Loads `path` (empty: the default settings file) into every page, in the load order, after asking
    // for the encryption number when the file carries one. A file that cannot be read (not a regular file, a
    // read error, over 1 MiB, or a user file beside it that cannot be read) is refused with the reason and
    // the path, and read not at all: returns 0, the pages keep what they show. A file without any of the
    // settings sections loads (every page its defaults) and the user is told. When nothing has filled the
    // pages yet (start-up) and the default file is not loaded, the pages get their built-in defaults. While
    // another program holds the folder's lock, the read waits for it, behind the wait box and off the window's
    // thread, at most the folder lock wait; a lock held longer refuses the file.
    // Returns 1 unless refused.
    int LoadSettingsFile(const QString& path);

    // The default settings file in the per-user folder.
    QString DefaultSettingsFile() const;

    // Target, checks, the file built in memory, and the worker that writes it. Returns 1 when the worker
    // was started, else 0.
    int SaveSettingsFile();

    // Runs the save's please-wait box while a save is running.
    void OnShowWaitMessage();

    // Whether a save is running.
    bool IsSaving() const { return m_saveWorker.IsActive(); }

    // The root shown by Eject SD Card for a file that was opened: the mount point of the removable volume
    // holding it, else the file's folder; with a trailing '/'.
    static QString DriveRootOfFile(const QString& path);

    // Judges an access-point password through the optional filter library; true when acceptable or when
    // there is nothing to judge it with.
    bool JudgeApPassword(const QString& password);

    // Copies the default settings file over the card's config/setting.ini (card initialisation).
    void CopyDefaultSettingsToCard(const QString& root);
    // Unmounts the removable card that holds `root` (its mount point or a folder on it) and ejects its drive,
    // then says how it went. `device` is the card's block device as it was known when `root` was taken; it
    // finds the card when `root` no longer leads to it (a format mounted it elsewhere, or left it unmounted).
    // Nonzero when the media was ejected; anything on no removable card fails.
    int EjectDrive(const QString& root, const QString& device = QString());
    // Makes `root` the drive that Eject SD Card ejects, with the device of the card holding it (if any).
    void SetLastDrive(const QString& root, const QString& device = QString());

    // The six tab pages, in tab order (the order they are loaded in).
    QList<CKvPage*> TopLevelPages();
    // The pages that write the settings file, in the order they write it.
    QList<CKvPage*> SavePages();

    // The settings file for `path` as a save writes it: the header line with the time of the save, then
    // the keys of every page in the save order. Nothing touches the disk: the files that pages keep beside
    // the settings file go into `userFiles` (dropped when it is null).
    platform::ProfileDocument BuildSettingsDocument(const QString& path, platform::FileBatch* userFiles = nullptr);

    QIcon m_hIcon;  // the tool's icon
    QLibrary* m_hPasswordFilterLib = nullptr;
    int m_bPasswordFilter = 1;
    QString m_strLastFile;
    QString m_strLastSaveRoot;
    QString m_strLastDriveRoot;
    QString m_strLastDevice;  // the block device of the card of m_strLastDriveRoot; empty when on no card
    QString m_strVersion;
    CDlgMessage* m_pWaitDlg = nullptr;

    QPushButton* m_btnInitSdCard = nullptr;
    QPushButton* m_btnAbout = nullptr;
    QPushButton* m_btnOpen = nullptr;
    QPushButton* m_btnSave = nullptr;
    QPushButton* m_btnClose = nullptr;
    QPushButton* m_btnSetting = nullptr;
    QPushButton* m_btnEjectSdCard = nullptr;
    QTabWidget* m_tab = nullptr;
    CDlgWelcome m_dlgWelcome;

    void EnableSave(bool enable) override;

public slots:
    void OnBnClickedOpen();
    void OnBnClickedSave();
    void OnBnClickedAbout();
    void OnBnClickedSetting();
    void OnBnClickedInitSdCard();
    void OnBnClickedEjectSdCard();

    // Shows the window and runs until it ends, as QDialog::exec does, but not modal: the tool's main window is
    // an ordinary window of the application, not a dialog over others. Returns the result.
    int exec() override;
    // Ends the window; waits for a running save first.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Sizes the window to the free area of its screen, frame included, and centres it there: its whole size
    // where that fits, else smaller, with the pages scrolling and the buttons below them always in view.
    void FitToScreen();
    void LoadPasswordFilter();
    void LoadPages(const QString& file);
    // Closes the wait box and reports the save: on failure `error` says why, and `changed` names the files it
    // changed all the same.
    void OnSaveFinished(bool ok, const QString& error, const QStringList& changed);
    void WaitForSave();
    // Runs `work` on a thread of its own and returns once it has ended; meanwhile the wait box is up and the window
    // goes on (it paints, its timers fire). Only the wait box takes input (Escape or its close box close it); what
    // the user gives any other window of the tool meanwhile is dropped, never kept to act afterwards.
    void RunBehindWaitBox(const std::function<void()>& work);
    // Reads the file `relative` below `folder` whole, as an open reads a user file, but following no symbolic
    // link below `folder` and never onto another mount. Returns why it is refused (the reason, then the file's
    // path), or an empty text; a missing file is no refusal.
    static QString ReadWholeBelow(const QString& folder, const QString& relative, QByteArray* bytes,
                                  platform::ReadStatus* status);

    CWorkerThread m_saveWorker;
    bool m_bPagesLoaded = false;  // a settings file or the built-in defaults have filled the pages
    bool m_bFitted = false;       // placed on its screen at the first show
};

// The tool's version as "major.minor.patch.tweak".
QString ToolVersion();
