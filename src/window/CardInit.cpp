// SD card initialisation and eject, commands of the main window.

#include "app/PathDialog.h"
#include "app/UiSeam.h"
#include "app/VarnelApp.h"
#include "platform/DeviceIdentity.h"
#include "platform/Environment.h"
#include "platform/FileBatch.h"
#include "platform/FileRead.h"
#include "platform/UDisks.h"
#include "platform/Volumes.h"
#include "sdcard/DlgFormatSD.h"
#include "window/VarnelDlg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>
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

// `text` with its "%s" replaced by `values` in turn, a value without its "%s" added on a line of its own
// (language texts are never used as printf formats).
QString Fill(QString text, const QStringList& values)
{
    qsizetype from = 0;
    for (const QString& value : values) {
        const qsizetype at = text.indexOf(QLatin1String("%s"), from);
        if (at < 0) {
            text += QLatin1Char('\n') + value;
            from = text.size();
        } else {
            text.replace(at, 2, value);
            from = at + value.size();
        }
    }
    return text;
}

QString Join(const QString& folder, const QString& name) { return QDir::cleanPath(folder + QLatin1Char('/') + name); }

// The removable card whose root `path` is: the mount point of its volume, or for a card that is not mounted
// its device. A folder on a card, a fixed disk or anything typed that is neither gives none.
std::optional<platform::VolumeInfo> CardVolume(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return std::nullopt;
    if (std::optional<platform::VolumeInfo> v = platform::RemovableDeviceAt(QDir::cleanPath(path)))
        return v;
    const QString canonical = QFileInfo(QDir::cleanPath(path)).canonicalFilePath();
    return canonical.isEmpty() ? std::nullopt : platform::RemovableDeviceAt(canonical);
}

// Puts a copy of the regular file `from` of at most `maxBytes` bytes at `to` the way a save replaces a file: `to`
// changes only once the whole copy is on the disk. False when `from` cannot be read or `to` cannot be replaced.
bool CopyOver(const QString& from, const QString& to, qint64 maxBytes)
{
    QByteArray bytes;
    return platform::ReadRegularFile(from, maxBytes, &bytes) == platform::ReadStatus::Read
           && platform::WriteWholeFile(to, bytes);
}

// As CopyOver, for a settings file or a user file beside it.
bool RestoreOver(const QString& from, const QString& to) { return CopyOver(from, to, platform::kMaxSettingsFileBytes); }

// A new folder for one initialisation's backups, in the tool's own folder under the documents folder, so
// that nothing else of the user's is ever overwritten or deleted. Empty when it cannot be made.
QString MakeBackupFolder()
{
    QString base = platform::DocumentsFolder();
    if (base.isEmpty())
        base = theApp.m_strUserFolder;
    if (base.isEmpty())
        return QString();
    const QString title = Join(base, CVarnelApp::AppName());
    const QString parent = Join(title, QStringLiteral("SD card backups"));
    const QString stamp = platform::Now().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
    QString folder = Join(parent, stamp);
    for (int n = 2; QFileInfo::exists(folder); ++n)
        folder = Join(parent, stamp + QStringLiteral(" (%1)").arg(n));
    // The backups hold the Wi-Fi passwords and the encryption number: their folders are the user's alone,
    // whatever the umask.
    // The folders made are on the disk before anything is backed up into them.
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const bool madeTitle = !QFileInfo::exists(title);
    if (!QDir().mkpath(folder) || !QFile::setPermissions(parent, owner) || !QFile::setPermissions(folder, owner)
        || (madeTitle && !QFile::setPermissions(title, owner)) || !platform::SyncFolder(parent)
        || !platform::SyncFolder(title) || !platform::SyncFolder(base)) {
        QDir(folder).removeRecursively();
        return QString();
    }
    return folder;
}

// Puts the bytes of a settings file of the card into the file `to` of the backup folder, readable and writable by
// the user alone whatever the card's modes, on the disk when it returns true (the card is formatted next). Nothing
// is left at `to` when that fails.
bool BackUp(const QByteArray& bytes, const QString& to)
{
    return platform::WriteWholeFile(to, bytes, nullptr, platform::FileAccess::OwnerOnly);
}

// Whether `folder` holds the backup file `name`.
bool HoldsBackup(const QString& folder, const QString& name)
{
    return !folder.isEmpty() && QFileInfo(Join(folder, name)).isFile();
}

// Whether `folder` holds any of the backup files.
bool HoldsBackups(const QString& folder)
{
    for (const char* name : kCardFiles)
        if (HoldsBackup(folder, QLatin1String(name)))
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
    ui::ToolMessage(parent,
                    Fill(Text("MESSAGE", "SDBACKUPKEPT", "The card's settings files are kept in:\n%s"), {folder}),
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
    // What the card is as chosen: the format dialog refuses it once it is another.
    const std::optional<platform::DeviceIdentity> chosen = platform::ReadDeviceIdentity(volume->device);
    if (!chosen) {
        ui::ToolMessage(this, Text("MESSAGE", "NOTSDDRIVE", "Invalid SD Card Drive"), ui::MB_OK, ui::MB_ICONWARNING);
        return;
    }
    // A card that is not mounted has no files to back up.
    const QString root = volume->mountPoint;

    // Backups: the recorder's own copies first, else those in config. Only regular files of the card are read,
    // never through a symbolic link (which could lead to a file of the user's off the card).
    const QString backup = root.isEmpty() ? QString() : MakeBackupFolder();
    QStringList notSaved;
    for (const char* name : kCardFiles) {
        if (root.isEmpty())
            break;
        const QString file = QLatin1String(name);
        bool saved = false;
        QString named;  // the first copy there that could not be backed up, with why where it cannot be read
        for (const char* folder : {"device_info/", "config/"}) {
            const QString relative = QLatin1String(folder) + file;
            QByteArray bytes;
            platform::ReadStatus status;
            const QString refusal = ReadWholeBelow(root, relative, &bytes, &status);
            if (status == platform::ReadStatus::Missing)
                continue;
            if (refusal.isEmpty() && !backup.isEmpty() && BackUp(bytes, Join(backup, file))) {
                saved = true;
                break;
            }
            if (named.isEmpty())
                named = refusal.isEmpty() ? Join(root, relative) : refusal;
        }
        if (!saved && !named.isEmpty())
            notSaved << named;
    }
    // A settings file that is there but cannot be saved would be lost by the format: the user decides.
    if (!notSaved.isEmpty()) {
        const int answer = ui::ToolMessage(
            this,
            Fill(Text("MESSAGE", "SDBACKUPFAIL",
                      "These settings files of the card could not be backed up:\n%s\nFormat the card anyway?"),
                 {notSaved.join(QLatin1Char('\n'))}),
            ui::MB_YESNO, ui::MB_ICONWARNING);
        if (answer != ui::IDYES) {
            DeleteBackups(backup);
            return;
        }
    }

    CDlgFormatSD format(root.isEmpty() ? volume->device : root, this);
    format.m_cardIdentity = chosen;
    if (format.DoModal() != ui::IDOK) {
        // Closed without a format the card is as it was; after a failed or cancelled one the copies stay.
        if (format.m_nStarts == 0)
            DeleteBackups(backup);
        else
            KeepBackups(this, backup);
        return;
    }
    // The format may have mounted the card somewhere new, or not at all; Eject SD Card takes it from here.
    const QString card = format.m_strDrive;
    SetLastDrive(card.isEmpty() ? format.m_strDevice : QDir::cleanPath(card) + QLatin1Char('/'), format.m_strDevice);
    if (card.isEmpty() || !QFileInfo(card).isDir()) {
        // Taking the card out and putting it back mounts it again only where it was mounted before.
        ui::ToolMessage(this,
                        root.isEmpty()
                            ? Text("MESSAGE", "SDNOTMOUNTED",
                                   "The SD card is formatted but is not mounted, so its folders and settings file "
                                   "were not made.")
                            : Text("MESSAGE", "SDNOTREMOUNTED",
                                   "The SD card is formatted but could not be mounted again, so its folders and "
                                   "settings file were not made.\nRemove the card, insert it again and initialize "
                                   "it once more."),
                        ui::MB_OK, ui::MB_ICONWARNING);
        KeepBackups(this, backup);
        return;
    }

    for (const char* folder : kCardFolders)
        QDir().mkpath(Join(card, QLatin1String(folder)));

    // The user's own files go back where there are any; a file that cannot be put back keeps every backup.
    QStringList notRestored;
    if (!format.m_bNoCopyConfig) {
        const QString config = Join(card, QStringLiteral("config"));
        // Without a backed-up settings file the card gets the default one; the vehicle number and driver ID
        // backed up still go back, since the format took the card's own.
        if (!format.m_bBackupConfig || !HoldsBackup(backup, QStringLiteral("setting.ini")))
            CopyDefaultSettingsToCard(card);
        if (format.m_bBackupConfig) {
            for (const char* name : kCardFiles) {
                const QString file = QLatin1String(name);
                if (HoldsBackup(backup, file) && !RestoreOver(Join(backup, file), Join(config, file)))
                    notRestored << Join(config, file);
            }
        }
    }

    if (format.m_bCopyPlayer) {
        const QString player = Join(card, QStringLiteral("pcsw"));
        QDir().mkpath(player);
        CopyOver(Join(theApp.m_strExeFolder, QStringLiteral("setup.exe")), Join(player, QStringLiteral("setup.exe")),
                 std::numeric_limits<qint64>::max());
    }
    if (!notRestored.isEmpty()) {
        ui::ToolMessage(this,
                        Fill(Text("MESSAGE", "SDRESTOREFAIL",
                                  "The SD card is formatted, but these settings files could not be restored:\n%s\n"
                                  "The backups are kept in:\n%s"),
                             {notRestored.join(QLatin1Char('\n')), backup}),
                        ui::MB_OK, ui::MB_ICONWARNING);
        return;
    }
    DeleteBackups(backup);
    ui::ToolMessage(this, Text("MESSAGE", "INITSDCARDOK", "SD Card Initialized."));
}

void CVarnelDlg::CopyDefaultSettingsToCard(const QString& root)
{
    RestoreOver(DefaultSettingsFile(), Join(root, QStringLiteral("config/setting.ini")));
}

void CVarnelDlg::SetLastDrive(const QString& root, const QString& device)
{
    m_strLastDriveRoot = root;
    m_strLastDevice = device;
    if (m_strLastDevice.isEmpty() && QDir::isAbsolutePath(root))
        if (const std::optional<platform::VolumeInfo> volume = platform::RemovableVolumeOfPath(root))
            m_strLastDevice = volume->device;
}

void CVarnelDlg::OnBnClickedEjectSdCard()
{
    if (m_strLastFile.compare(m_strLastDriveRoot, Qt::CaseInsensitive) == 0)
        m_strLastFile.clear();
    if (EjectDrive(QString(m_strLastDriveRoot), m_strLastDevice)) {
        m_strLastDriveRoot.clear();
        m_strLastDevice.clear();
    }
}

int CVarnelDlg::EjectDrive(const QString& root, const QString& device)
{
    // The card that holds the root; else the card it was taken from, while that is still a removable device.
    QString card;
    if (QDir::isAbsolutePath(root))
        if (const std::optional<platform::VolumeInfo> volume = platform::RemovableVolumeOfPath(root))
            card = volume->device;
    if (card.isEmpty() && !device.isEmpty() && platform::RemovableDeviceAt(device))
        card = device;

    bool ejected = false;
    QString reason;  // why not, for the second line of the box
    if (!card.isEmpty()) {
        const platform::UDisksClient service;
        QString error;
        const QString block = service.BlockObject(card, &error);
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
    const QString result = ejected ? Text("MESSAGE", "REMOVEOK", "Media Removal Complete.")
                                   : Text("MESSAGE", "REMOVEFAIL", "Media Removal Error.");
    // With no drive to name, the result stands alone so that the reason lines up below it.
    QString text = root.isEmpty() ? result : CVarnelApp::FormatString("%s %s ", root, result);
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    ui::ToolMessage(this, text, ui::MB_OK, ejected ? ui::MB_ICONINFORMATION : ui::MB_ICONWARNING);
    return ejected ? 1 : 0;
}
