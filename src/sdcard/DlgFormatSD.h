#pragma once
// The dialog that formats one removable card for the recorder. A worker thread formats through one of
// three engines (FormatEngines.h) and reports back through queued signals; only the GUI thread touches the
// widgets. The dialog closes with IDOK only after a successful format; the caller then reads the options.

#include "app/WorkerThread.h"
#include "platform/DeviceIdentity.h"
#include "platform/PowerInhibit.h"

#include <QDialog>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

class CDlgMessage;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
namespace platform {
class UDisksClient;
}

class CDlgFormatSD : public QDialog {
    Q_OBJECT
public:
    // `drive` is the mount point of the card's volume, or the device of a card that is not mounted.
    explicit CDlgFormatSD(const QString& drive, QWidget* parent = nullptr);
    ~CDlgFormatSD() override;

    // Refuses a drive that is neither the mount point of a removable volume nor a removable device
    // ("Invalid SD Card Drive"), or a card that is no longer the one the caller chose, and returns false; else
    // takes the card's identity (where the caller gave none), sets the texts and options up and returns true.
    bool OnInitDialog();
    // Sets the dialog up and runs it through ui::RunModal: ui::IDOK after a successful format, else
    // ui::IDCANCEL (closed by the user, or the drive refused).
    int DoModal();

    // Buttons and option checks.
    void OnStart();
    void OnCancelFormat();
    void OnCloseButton();
    void OnBackupConfigClicked();
    void OnNoCopyConfigClicked();

    // What the worker reports, handled on the GUI thread.
    void OnFormatSucceeded();  // takes the options and closes with IDOK
    // 0 complete, 2 cancelled, else an error; a reason goes on a second line.
    void OnFormatResult(int result, const QString& reason = QString());
    void OnCancelRequest();    // closes as cancelled
    void OnShowWaitMessage();  // runs the please-wait box
    void OnCloseWaitMessage();
    void OnFormatProgress(int percent);
    void OnReadyState();  // options, Start and Close enabled again, progress cleared
    void OnVolumeOnline(const QString& mountPoint);

    // The format itself; runs on the worker thread.
    void FormatDrive();

    // Whether a format is running (Start pressed and no result yet).
    bool IsFormatting() const { return m_bFormatting; }
    // Waits for the worker thread to end.
    void WaitForWorker();

    QString m_strDrive;   // the card's mount point (empty: not mounted); after a format where it is mounted again
    QString m_strDevice;  // the card's block device, as the volume layer gave it when the dialog opened
    // What the card was when it was chosen: set by the caller that chose it, else taken by OnInitDialog. A
    // card that no longer matches it is refused at Start and before any engine writes.
    std::optional<platform::DeviceIdentity> m_cardIdentity;
    std::atomic<int> m_bCancel{0};
    CDlgMessage* m_pWaitDlg = nullptr;
    int m_bBackupConfig = 0;
    int m_bNoCopyConfig = 0;
    int m_bCopyPlayer = 0;
    int m_bCopyConfigTool = 0;
    int m_nStarts = 0;  // formats started; none means the card was not touched

    QLabel* m_lblDrive = nullptr;
    QLabel* m_lblFileSystem = nullptr;
    QCheckBox* m_chkQuickFormat = nullptr;
    QCheckBox* m_chkBackupConfig = nullptr;
    QCheckBox* m_chkNoCopyConfig = nullptr;
    QCheckBox* m_chkCopyPlayer = nullptr;
    QCheckBox* m_chkCopyConfigTool = nullptr;
    QProgressBar* m_progress = nullptr;
    QLineEdit* m_edtPercent = nullptr;
    QPushButton* m_btnStart = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QPushButton* m_btnClose = nullptr;

    // Keeps the machine awake while the storage service formats; used by the worker only.
    platform::PowerInhibitor m_powerInhibitor;

signals:
    // Emitted by the worker; each is connected queued to its handler above.
    void FormatSucceeded();
    void FormatResult(int result, const QString& reason);
    void ShowWaitMessage();
    void CloseWaitMessage();
    void FormatProgress(int percent);
    void ReadyState();
    void VolumeOnline(const QString& mountPoint);

public slots:
    void reject() override;

private:
    // What the worker formats, taken on the GUI thread when Start is pressed.
    struct Job {
        QString device;
        platform::DeviceIdentity identity;
        QString mountPoint;
        std::optional<quint64> totalBytes;
        bool quickFormat = true;
    };
    // Checks at Start that the card is still the removable device the dialog opened with and the card that
    // was chosen; else `refusal` is what the user is told.
    bool RecheckDrive(Job* job, QString* refusal);
    // Checks on the worker thread, just before an engine writes, that the card is still the one chosen: the
    // kernel still takes its device for a card, it has the identity it had when chosen, and it is no whole
    // disk with a partition table. Opens `card` when it is not yet open (a device this user may read but not
    // write counts as one it may not open); `mustOpen`: the engine cannot go on without it (else a refused
    // open is left to the storage service). On refusal `reason` says why.
    static bool CheckCard(const Job& job, platform::HeldDevice& card, bool mustOpen, QString& reason);
    // For a user who may not open the card's device: has the storage service open it for reading and writing
    // (exclusively when `exclusive`) into `card`, then checks it as CheckCard does. On refusal `reason` says
    // why and what an ordinary user needs.
    static bool OpenThroughService(const Job& job, const platform::UDisksClient& service, bool exclusive,
                                   platform::HeldDevice& card, QString& reason);
    // The storage service's Format of the card (after CheckCard): the card's layout and label where
    // `layoutByService` (the service's mkfs takes options), else only the wipe; `eraseZero` fills it with zeros
    // first; `poll` as UDisksClient::Format takes it.
    static bool FormatThroughService(const Job& job, const platform::UDisksClient& service, platform::HeldDevice& card,
                                     bool fat32, bool eraseZero, bool layoutByService,
                                     const std::function<bool(int percent)>& poll, QString& reason);
    // For the own writer on a card held through the storage service's descriptor, whose disk this user may not
    // open: the style of the disk's table as the service reports it, and the partition's type set through the
    // service, where the service's partition is the very one `target` is.
    static void TableThroughService(const Job& job, const platform::UDisksClient& service,
                                    platform::RawVolumeTarget& target);
    // The own FAT32 writer on the held card, then the card's label once the card is checked again; both
    // through its descriptor. Leaves FormatState 0 on success.
    static bool WriteWithOwnWriter(const Job& job, const platform::UDisksClient& service, platform::HeldDevice& card,
                                   QString& reason);
    void SetOptionsEnabled(bool enabled);

    Job m_job;
    std::atomic<bool> m_bFormatting{false};
    CWorkerThread m_worker;
};

// The running format dialog, for FormatExCallback; set by OnInitDialog.
extern std::atomic<CDlgFormatSD*> g_pFormatDlg;

// Worker thread entry: formats, then gives the keep-awake lock back. Returns 1.
unsigned FormatThreadProc(CDlgFormatSD* dialog);

// Commands of FormatExCallback.
inline constexpr int kFormatProgress = 0;  // value: percent
inline constexpr int kFormatDone = 11;     // value: nonzero on success

// Progress and completion of the storage service's format, on the worker thread. Progress returns false when
// the user asked to cancel (FormatState becomes 2); done sets FormatState to 0 on success, else to 1 unless
// the format was cancelled.
bool FormatExCallback(int command, int subAction, int value);
