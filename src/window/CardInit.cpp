// SD card initialisation and eject, commands of the main window.

#include "app/PathDialog.h"
#include "app/UiSeam.h"
#include "app/VarnelApp.h"
#include "window/VarnelDlg.h"
#include "platform/Environment.h"
#include "platform/UDisks.h"
#include "platform/Volumes.h"
#include "sdcard/DlgFormatSD.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

// The recorder's settings files, backed up before a format and put back after it.
const char* const kCardFiles[] = {"setting.ini", "driverid.ini", "vehicleno.ini"};
// The recorder's folder tree, made in this order after a format.
const char* const kCardFolders[] = {"config", "driving", "media", "program", "media/normal", "media/event"};
// Cards below this size are refused.
constexpr qint32 kMinCardMiB = 12000;

QString Text(const char* section, const char* key, const char* def)
{
    return theApp.GetLangText(QLatin1String(section), QLatin1String(key), QLatin1String(def));
}

// `text` with its first "%s" replaced by `value` (language texts are never used as printf formats).
QString Fill(QString text, const QString& value)
{
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    return at < 0 ? text + QLatin1Char('\n') + value : text.replace(at, 2, value);
}

QString Join(const QString& folder, const QString& name) { return QDir::cleanPath(folder + QLatin1Char('/') + name); }

// The removable volume whose root `path` is: a folder on a card, a fixed disk or anything typed that is not
// a card's mount point gives none.
std::optional<platform::VolumeInfo> CardVolume(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return std::nullopt;
    if (std::optional<platform::VolumeInfo> v = platform::RemovableVolumeAt(path))
        return v;
    const QString canonical = QFileInfo(QDir::cleanPath(path)).canonicalFilePath();
    return canonical.isEmpty() ? std::nullopt : platform::RemovableVolumeAt(canonical);
}

// Copies `from` over `to`; false when `from` cannot be read or `to` cannot be written.
bool CopyOver(const QString& from, const QString& to)
{
    if (!QFileInfo(from).isFile())
        return false;
    QFile::remove(to);
    return QFile::copy(from, to);
}

// A new folder for one initialisation's backups, in the tool's own folder under the documents folder, so
// that nothing else of the user's is ever overwritten or deleted. Empty when it cannot be made.
QString MakeBackupFolder()
{
    QString base = platform::DocumentsFolder();
    if (base.isEmpty())
        base = theApp.m_strUserFolder;
    if (base.isEmpty())
        return QString();
    const QString parent = Join(base, CVarnelApp::AppName() + QStringLiteral("/SD card backups"));
    const QString stamp = platform::Now().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
    QString folder = Join(parent, stamp);
    for (int n = 2; QFileInfo::exists(folder); ++n)
        folder = Join(parent, stamp + QStringLiteral(" (%1)").arg(n));
    return QDir().mkpath(folder) ? folder : QString();
}

// Whether `folder` holds any of the backup files.
bool HoldsBackups(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    for (const char* name : kCardFiles)
        if (QFileInfo(Join(folder, QLatin1String(name))).isFile())
            return true;
    return false;
}

// Deletes the backup files and then the folders the backups made, as far as they are empty.
void DeleteBackups(const QString& folder)
{
    if (folder.isEmpty())
        return;
    for (const char* name : kCardFiles)
        QFile::remove(Join(folder, QLatin1String(name)));
    QDir dir(folder);
    for (int level = 0; level < 3 && dir.exists(); ++level) {
        const QString name = dir.dirName();
        if (!dir.cdUp() || !dir.rmdir(name))
            break;
    }
}

// After a format that failed, was cancelled, or left the card unmounted: the backups stay and the user is
// told where.
void KeepBackups(QWidget* parent, const QString& folder)
{
    if (!HoldsBackups(folder)) {
        DeleteBackups(folder);
        return;
    }
    ui::ToolMessage(parent, Fill(Text("MESSAGE", "SDBACKUPKEPT", "The card's settings files are kept in:\n%s"), folder),
                    ui::MB_OK, ui::MB_ICONWARNING);
}

}  // namespace

void CVarnelDlg::OnBnClickedInitSdCard()
{
    CPathDialog browser(CVarnelApp::FormatString("%s", Text("FORMAT", "SELECTSDINITFOLDER", "Select SD Card Drive")),
                        QString(), true, this);
    if (browser.DoModal() != 1)
        return;
    const std::optional<platform::VolumeInfo> volume = CardVolume(browser.m_strPath);
    if (!volume) {
        ui::ToolMessage(this, Text("MESSAGE", "NOTSDDRIVE", "Invalid SD Card Drive"), ui::MB_OK, ui::MB_ICONWARNING);
        return;
    }
    // A size that cannot be read lets the card through.
    if (volume->totalBytes != 0 && qint32(volume->totalBytes >> 20) < kMinCardMiB) {
        ui::ToolMessage(this, Text("MESSAGE", "NOTSUPORTSD", "Invalid SD Card Size"), ui::MB_OK, ui::MB_ICONWARNING);
        return;
    }
    const QString root = volume->mountPoint;

    // Backups: the recorder's own copies first, else those in config.
    const QString backup = MakeBackupFolder();
    QStringList notSaved;
    for (const char* name : kCardFiles) {
        const QString file = QLatin1String(name);
        const QString recorderCopy = Join(root, QStringLiteral("device_info/") + file);
        const QString configCopy = Join(root, QStringLiteral("config/") + file);
        const QString target = Join(backup, file);
        if (!backup.isEmpty() && (CopyOver(recorderCopy, target) || CopyOver(configCopy, target)))
            continue;
        QFile::remove(target);
        if (QFileInfo::exists(recorderCopy))
            notSaved << recorderCopy;
        else if (QFileInfo::exists(configCopy))
            notSaved << configCopy;
    }
    // A settings file that is there but cannot be saved would be lost by the format: the user decides.
    if (!notSaved.isEmpty()) {
        const int answer = ui::ToolMessage(
            this,
            Fill(Text("MESSAGE", "SDBACKUPFAIL",
                      "These settings files of the card could not be backed up:\n%s\nFormat the card anyway?"),
                 notSaved.join(QLatin1Char('\n'))),
            ui::MB_YESNO, ui::MB_ICONWARNING);
        if (answer != ui::IDYES) {
            DeleteBackups(backup);
            return;
        }
    }

    CDlgFormatSD format(root, this);
    if (format.DoModal() != ui::IDOK) {
        // Closed without a format the card is as it was; after a failed or cancelled one the copies stay.
        if (format.m_nStarts == 0)
            DeleteBackups(backup);
        else
            KeepBackups(this, backup);
        return;
    }
    // The format may have mounted the card somewhere new.
    const QString card = format.m_strDrive;
    if (card.isEmpty() || !QFileInfo(card).isDir()) {
        ui::ToolMessage(this,
                        Text("MESSAGE", "SDNOTREMOUNTED",
                             "The SD card is formatted but could not be mounted again, so its folders and settings "
                             "file were not made.\nRemove the card, insert it again and initialize it once more."),
                        ui::MB_OK, ui::MB_ICONWARNING);
        KeepBackups(this, backup);
        return;
    }

    for (const char* folder : kCardFolders)
        QDir().mkpath(Join(card, QLatin1String(folder)));

    if (!format.m_bNoCopyConfig) {
        const QString config = Join(card, QStringLiteral("config"));
        if (format.m_bBackupConfig) {
            if (!backup.isEmpty()
                && CopyOver(Join(backup, QStringLiteral("setting.ini")), Join(config, QStringLiteral("setting.ini")))) {
                CopyOver(Join(backup, QStringLiteral("driverid.ini")), Join(config, QStringLiteral("driverid.ini")));
                CopyOver(Join(backup, QStringLiteral("vehicleno.ini")), Join(config, QStringLiteral("vehicleno.ini")));
            } else {
                CopyDefaultSettingsToCard(card);
            }
        } else {
            CopyDefaultSettingsToCard(card);
        }
    }
    DeleteBackups(backup);

    if (format.m_bCopyPlayer) {
        const QString player = Join(card, QStringLiteral("pcsw"));
        QDir().mkpath(player);
        CopyOver(Join(theApp.m_strExeFolder, QStringLiteral("setup.exe")), Join(player, QStringLiteral("setup.exe")));
    }
    ui::ToolMessage(this, Text("MESSAGE", "INITSDCARDOK", "SD Card Initialized."));
}

void CVarnelDlg::CopyDefaultSettingsToCard(const QString& root)
{
    CopyOver(DefaultSettingsFile(), Join(root, QStringLiteral("config/setting.ini")));
}

void CVarnelDlg::OnBnClickedEjectSdCard()
{
    if (m_strLastFile.compare(m_strLastDriveRoot, Qt::CaseInsensitive) == 0)
        m_strLastFile.clear();
    if (EjectDrive(QString(m_strLastDriveRoot)))
        m_strLastDriveRoot.clear();
}

int CVarnelDlg::EjectDrive(const QString& root)
{
    bool ejected = false;
    QString reason;  // why not, for the second line of the box
    // Only the mount point of a removable volume is ever ejected.
    if (const std::optional<platform::VolumeInfo> volume = CardVolume(root)) {
        const platform::UDisksClient service;
        QString error;
        const QString block = service.BlockObject(volume->device, &error);
        ejected = !block.isEmpty() && service.Unmount(block, &error) && service.EjectDrive(block, &error);
        if (!ejected)
            reason = block.isEmpty() && !service.IsAvailable()
                         ? Text("MESSAGE", "NOSTORAGESERVICE", "The storage service (UDisks2) is not running.")
                         : error;
    } else if (root.isEmpty()) {
        reason = Text("MESSAGE", "NOCARDTOEJECT",
                      "There is no SD card to eject: open a settings file from the card or save to it first.");
    } else {
        reason = Text("MESSAGE", "NOTREMOVABLECARD", "This is not the drive of a removable SD card.");
    }
    QString text = CVarnelApp::FormatString("%s %s ", root,
                                            ejected ? Text("MESSAGE", "REMOVEOK", "Media Removal Complete.")
                                                    : Text("MESSAGE", "REMOVEFAIL", "Media Removal Error."));
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    ui::ToolMessage(this, text, ui::MB_OK, ejected ? ui::MB_ICONINFORMATION : ui::MB_ICONWARNING);
    return ejected ? 1 : 0;
}
