#pragma once
// A private D-Bus bus started by the test (dbus-daemon with a configuration of its own) and, on it, a fake
// storage service (org.freedesktop.UDisks2) and a fake logind (org.freedesktop.login1). The tool reaches the
// bus through DBUS_SYSTEM_BUS_ADDRESS, as it reaches the real system bus.

#include "platform/Volumes.h"

#include <QMutex>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>

namespace fakebus {

// One dbus-daemon for the whole test program; sets DBUS_SYSTEM_BUS_ADDRESS and DBUS_SESSION_BUS_ADDRESS.
// Start it before anything touches the bus.
class PrivateBus {
public:
    ~PrivateBus();
    bool Start(QString* error);
    QString Address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

class ServiceObject;

// The fake services. Block devices are known by their device path (any path: tests use image files and
// made-up names); each belongs to a drive. Every call is recorded as a line in Calls(). A format that
// succeeds on an image file does to it what the real service does to a device: "erase=zero" empties it,
// type "vfat" runs mkfs.fat -I with the label and the "mkfs-args" given. OpenDevice opens the device with the
// mode and flags asked, as root, and hands the descriptor back over the bus.
class FakeUDisks {
public:
    enum class FormatMode {
        Succeed,  // the job runs from 0 to 100 % in ten steps, then succeeds
        Fail,     // the job fails half-way
        Hold,     // the job stays at 30 % until it is cancelled
    };

    FakeUDisks();
    ~FakeUDisks();

    // Registers the services on the bus at `address`; Stop takes them off it again.
    bool Start(const QString& address);
    void Stop();

    // A block device `device` (object name `name`) of drive `drive`, mounted at `mountPoint` (empty: not).
    void AddBlock(const QString& device, const QString& name, const QString& drive, const QString& mountPoint);
    // What Drive.Eject and Drive.PowerOff can do for `drive`, and whether its medium is removable (default).
    void SetDrive(const QString& drive, bool ejectable, bool canPowerOff, bool removable = true);
    // The medium of block `device`: its size (default: that of the image file the device is, else 16000 MiB),
    // file-system type (default vfat, empty: none) and label, or a partition table in place of a file system.
    // Its device number is that of the device node, 0 for an image file.
    void SetMedium(const QString& device, quint64 size, const QString& idType, const QString& idLabel = QString(),
                   bool partitionTable = false);
    // Makes the medium of block `device` one that refuses writes (a card's lock switch): its ReadOnly property.
    void SetReadOnly(const QString& device);
    // Makes block `device` the container of an extended partition (1 KiB, no file system).
    void MakeContainer(const QString& device);
    // Makes block `device` partition `number` at byte `offset` of a disk whose device is `disk` (an image file
    // holding the table, added as block `diskName` of the same drive), in a table of `tableType` ("dos" or
    // "gpt"). Partition.SetType writes an MBR entry's type into that image, as root.
    void MakePartition(const QString& device, int number, quint64 offset, const QString& disk, const QString& diskName,
                       const QString& tableType);
    // Where Mount puts the block `device` next (default: where it was mounted before).
    void SetMountTarget(const QString& device, const QString& mountPoint);
    void SetFormatMode(FormatMode mode);
    // The version the service reports (default 2.9.4, which knows no "mkfs-args" format option).
    void SetVersion(const QString& version);
    // The error a cancelled job answers with (default org.freedesktop.UDisks2.Error.Cancelled).
    void SetCancelError(const QString& errorName);
    // Makes the named method (e.g. "Unmount", "Mount", "Eject") fail.
    void FailMethod(const QString& method);
    // Makes OpenDevice answer with the error `errorName`, as when the user dismissed the desktop's password
    // prompt (org.freedesktop.UDisks2.Error.NotAuthorizedDismissed).
    void RefuseOpenDevice(const QString& errorName);
    // Makes OpenDevice answer only after `ms` milliseconds, as while the desktop's password prompt is up.
    void DelayOpenDevice(int ms);
    // Makes OpenDevice open `path` instead of the device asked for.
    void OpenOtherDevice(const QString& path);
    // Makes the named method ("Format", "SetType") answer at once with the error `errorName`, as when the user
    // is not authorised (org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain).
    void RefuseMethod(const QString& method, const QString& errorName);
    // Keeps the jobs of formats off the bus, as a service that shows no job object: they cannot be watched or
    // cancelled.
    void HideJobs();
    // Called on the service's thread after an unmount, a mount and a finished format, with the device and
    // (mount) the new mount point; tests keep their volume list in step with it.
    void OnUnmount(std::function<void(const QString& device)> hook);
    void OnMount(std::function<void(const QString& device, const QString& mountPoint)> hook);
    void OnFormat(std::function<void(const QString& device)> hook);
    // Keeps a test's volume list in step with the service's unmounts and mounts (a mounted card is a
    // removable vfat volume), under `mutex`.
    void MirrorMountsInto(QList<platform::VolumeInfo>* volumes, QMutex* mutex);

    // Forgets every block, drive, failure, hook and recorded call.
    void Reset();
    // The calls so far, without the inhibitor requests (whose moment depends on the progress polling).
    QStringList Calls() const;
    void ClearCalls();
    // Whether a logind inhibitor lock handed out is still held by the tool (its descriptor open).
    bool InhibitorHeld() const;
    // How many inhibitor locks were handed out.
    int InhibitorsGiven() const;

private:
    friend class ServiceObject;
    struct State;
    // Sets one setting of the state under its lock.
    template <class T> void Set(T State::*setting, T value);
    std::shared_ptr<State> m_state;
    QThread m_thread;
    ServiceObject* m_object = nullptr;
    QString m_connectionName;
};

}  // namespace fakebus
