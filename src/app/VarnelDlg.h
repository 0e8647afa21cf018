#pragma once
// The tool's main window: six page tabs and the tool's commands. It is also the page registry: pages
// reach their siblings through g_pMainDlg and the page members.

#include "app/DlgWelcome.h"
#include "app/PageHelpers.h"
#include "pages/general/DlgSetDevice.h"
#include "pages/general/DlgSetRecord.h"
#include "platform/ProfileFile.h"

#include <QDialog>
#include <QString>

class QLibrary;
class QPushButton;
class QTabWidget;

class CVarnelDlg : public QDialog {
    Q_OBJECT
public:
    explicit CVarnelDlg(QWidget* parent = nullptr);
    ~CVarnelDlg() override;

    // Shows the splash, builds the tabs and pages, loads the default settings file.
    void OnInitDialog();

    // Loads `path` (empty: the default settings file) into every page, in the load order. Returns 1.
    int LoadSettingsFile(const QString& path);

    // The six tab pages, in tab order (the order they are loaded in).
    QList<CKvPage*> TopLevelPages();
    // The pages that write the settings file, in the order they write it.
    QList<CKvPage*> SavePages();

    // The settings file for `path` as a save writes it: the header line with the time of the save, then
    // the keys of every page in the save order. Nothing touches the disk.
    platform::ProfileDocument BuildSettingsDocument(const QString& path);

    QLibrary* m_hPasswordFilterLib = nullptr;
    int m_bPasswordFilter = 1;
    QString m_strLastFile;
    QString m_strLastSaveRoot;
    QString m_strLastDriveRoot;
    QString m_strVersion;

    QPushButton* m_btnInitSdCard = nullptr;
    QPushButton* m_btnAbout = nullptr;
    QPushButton* m_btnOpen = nullptr;
    QPushButton* m_btnSave = nullptr;
    QPushButton* m_btnClose = nullptr;
    QPushButton* m_btnSetting = nullptr;
    QPushButton* m_btnEjectSdCard = nullptr;
    QTabWidget* m_tab = nullptr;
    CDlgWelcome m_dlgWelcome;

    // Page slots, in tab order.
    CDlgSetDevice m_pageDevice;
    CDlgSetRecord m_pageRecord;
    CKvPage m_pageEvent;
    CKvPage m_pageSystem;
    CKvPage m_pageNetwork;
    CKvPage m_pageVXL5;

public slots:
    void OnBnClickedOpen();
    void OnBnClickedSave();
    void OnBnClickedAbout();
    void OnBnClickedSetting();
    void OnBnClickedInitSdCard();
    void OnBnClickedEjectSdCard();

private:
    void LoadPasswordFilter();
};

// The tool's version as "major.minor.patch.tweak".
QString ToolVersion();
