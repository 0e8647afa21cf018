// A few files replaced safely, one after the other: commits that run at the same time, commits that are killed,
// and the faults a commit meets after some of its files are already in place.

#include "FolderLockHolder.h"
#include "KilledCommit.h"
#include "TestFiles.h"
#include "platform/FileBatch.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

using namespace platform;

class TestFileBatch : public QObject {
    Q_OBJECT
private slots:
    void concurrentCommitsAllSucceed();
    void cleanup()
    {
        SetCommitCallFaultHook(nullptr);
        SetFolderLockWait(kFolderLockWaitMs);
        SetLockRefusal(0);
    }
    void faultsAfterTheFirstChange_data();
    void faultsAfterTheFirstChange();
    void specialTargetChangesNothing_data();
    void specialTargetChangesNothing();
    void killedCommitLeavesWholeFiles_data();
    void killedCommitLeavesWholeFiles();
    void concurrentSavesLeaveWholeSets_data();
    void concurrentSavesLeaveWholeSets();
    void commitStaysInTheHeldFolder();
    void sweepOpensOnlyRegularFiles_data();
    void sweepOpensOnlyRegularFiles();
    void foreignLockEndsTheCommit_data();
    void foreignLockEndsTheCommit();
    void commitsWhereLocksAreRefused_data();
    void commitsWhereLocksAreRefused();
    void pausedSaveWhereLocksAreRefused_data();
    void pausedSaveWhereLocksAreRefused();
    void killedSaveWhereLocksAreRefused();
    void lockFailuresLeaveNoTemporary_data();
    void lockFailuresLeaveNoTemporary();
};

namespace {

// A file the file system refuses to replace or remove (its immutable flag) while this lives.
class ImmutableFile {
public:
    explicit ImmutableFile(const QString& path) : m_path(path) { m_set = Flag(true); }
    ~ImmutableFile()
    {
        if (m_set)
            Flag(false);
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;
    // False when the file system or the rights of the test do not allow the flag.
    bool IsSet() const { return m_set; }

private:
    bool Flag(bool on)
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    QString m_path;
    bool m_set = false;
};

// Every name in `folder`, hidden ones too, sorted.
QStringList Names(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// Sets the time `path` was last written to `seconds` before now.
bool WrittenAgo(const QString& path, qint64 seconds)
{
    timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    if (::clock_gettime(CLOCK_REALTIME, &times[1]) != 0)
        return false;
    times[1].tv_sec -= time_t(seconds);
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Longer ago than any commit takes: what a commit left that long ago is left over.
constexpr qint64 kLongAgo = kLeftoverAgeSeconds + 60;

}  // namespace

Q_DECLARE_METATYPE(platform::CommitCall)

// Saves to one folder from several places at once (two copies of the tool, say): every commit succeeds,
// each file ends whole as one of them wrote it, and nothing is left beside the files.
void TestFileBatch::concurrentCommitsAllSucceed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList names{QStringLiteral("vehicleno.ini"), QStringLiteral("setting.ini")};
    constexpr int kThreads = 4;
    constexpr int kCommits = 150;
    std::atomic<int> failures{0};
    QMutex mutex;
    QString firstError;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back(QThread::create([&, t] {
            for (int i = 0; i < kCommits; ++i) {
                FileBatch batch;
                for (const QString& name : names)
                    batch.Write(dir.filePath(name), QStringLiteral("%1 %2 %3").arg(name).arg(t).arg(i).toUtf8());
                QString error;
                if (!batch.Commit(&error) && failures++ == 0) {
                    QMutexLocker lock(&mutex);
                    firstError = error;
                }
            }
        }));
        threads.back()->start();
    }
    for (auto& thread : threads)
        QVERIFY(thread->wait(600000));
    QVERIFY2(failures == 0, qPrintable(QStringLiteral("%1 failed: %2").arg(failures.load()).arg(firstError)));
    for (const QString& name : names) {
        const QList<QByteArray> parts = ReadFile(dir.filePath(name)).split(' ');
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[0], name.toUtf8());
    }
    QCOMPARE(Names(dir.path()), (QStringList{"setting.ini", "vehicleno.ini"}));
}

// A batch that replaces a file, removes one, makes a new one, replaces a symbolic link and replaces a last file,
// with one system call of the commit failing, or the last file made immutable so that the file system itself
// refuses to replace it. A fault before the renames changes nothing; a refused rename stops the commit there, and
// what it had changed before stays changed and is named, as is every change when the folder cannot be synced
// afterwards. The failure names the full path of what failed.
void TestFileBatch::faultsAfterTheFirstChange_data()
{
    QTest::addColumn<CommitCall>("call");  // the call that fails; with err 0, `file` is immutable instead
    QTest::addColumn<QString>("file");     // the target whose call fails ("*": any)
    QTest::addColumn<int>("occurrence");   // which of its calls of that kind fails, from 1
    QTest::addColumn<int>("err");
    QTest::addColumn<QString>("error");        // what the commit reports; "@" stands for the folder's path
    QTest::addColumn<QStringList>("changed");  // the targets left changed
    const QStringList all{"a.ini", "b.ini", "n.ini", "l.ini", "z.ini"};
    // clang-format off
    QTest::newRow("last rename refused") << CommitCall::Rename << "z.ini" << 1 << EPERM << "@/z.ini: Operation not permitted" << all.mid(0, 4);
    QTest::newRow("middle rename refused") << CommitCall::Rename << "l.ini" << 1 << EACCES << "@/l.ini: Permission denied" << all.mid(0, 3);
    QTest::newRow("first rename refused") << CommitCall::Rename << "a.ini" << 1 << EIO << "@/a.ini: Input/output error" << QStringList();
    QTest::newRow("last file immutable") << CommitCall::Rename << "z.ini" << 1 << 0 << "@/z.ini: Operation not permitted" << all.mid(0, 4);
    QTest::newRow("folder not synced") << CommitCall::SyncFolder << "*" << 1 << EIO << "@: Input/output error" << all;
    QTest::newRow("permissions not set") << CommitCall::Chmod << "z.ini" << 1 << EPERM << "@/z.ini: Operation not permitted" << QStringList();
    QTest::newRow("close reports an error") << CommitCall::Close << "a.ini" << 1 << EIO << "@/a.ini: Input/output error" << QStringList();
    // clang-format on
}

void TestFileBatch::faultsAfterTheFirstChange()
{
    QFETCH(CommitCall, call);
    QFETCH(QString, file);
    QFETCH(int, occurrence);
    QFETCH(int, err);
    QFETCH(QString, error);
    QFETCH(QStringList, changed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto path = [&dir](const char* name) { return dir.filePath(QLatin1String(name)); };
    WriteFile(path("a.ini"), "A-old");
    QCOMPARE(::chmod(QFile::encodeName(path("a.ini")).constData(), 0640), 0);
    WriteFile(path("b.ini"), "B-old");
    WriteFile(path("x.txt"), "X");
    QVERIFY(QFile::link(QStringLiteral("x.txt"), path("l.ini")));
    WriteFile(path("z.ini"), "Z-old");

    std::optional<ImmutableFile> immutable;
    if (err == 0) {
        immutable.emplace(dir.filePath(file));
        if (!immutable->IsSet())
            QSKIP("the file system or the test's rights do not allow an immutable file");
    }
    int seen = 0;
    SetCommitCallFaultHook([&](CommitCall c, const QString& target) {
        const bool match = c == call && (file == QLatin1String("*") || QFileInfo(target).fileName() == file);
        return match && ++seen == occurrence ? err : 0;
    });
    FileBatch batch;
    batch.Write(path("a.ini"), "A-new");
    batch.Remove(path("b.ini"));
    batch.Write(path("n.ini"), "N-new");
    batch.Write(path("l.ini"), "L-new");
    batch.Write(path("z.ini"), "Z-new");
    QString reported;
    QStringList left;
    QVERIFY(!batch.Commit(&reported, &left));
    SetCommitCallFaultHook(nullptr);
    immutable.reset();

    QCOMPARE(reported, QString(error).replace(QLatin1Char('@'), dir.path()));
    QStringList leftNames;
    for (const QString& target : left)
        leftNames << QFileInfo(target).fileName();
    QCOMPARE(leftNames, changed);
    const auto isNew = [&changed](const char* name) { return changed.contains(QLatin1String(name)); };
    QCOMPARE(ReadFile(path("a.ini")), QByteArray(isNew("a.ini") ? "A-new" : "A-old"));
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(path("a.ini")).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, 0640u);
    QCOMPARE(QFileInfo::exists(path("b.ini")), !isNew("b.ini"));
    if (!isNew("b.ini"))
        QCOMPARE(ReadFile(path("b.ini")), QByteArray("B-old"));
    QCOMPARE(QFileInfo::exists(path("n.ini")), isNew("n.ini"));
    QCOMPARE(QFileInfo(path("l.ini")).isSymLink(), !isNew("l.ini"));
    QCOMPARE(ReadFile(path("l.ini")), QByteArray(isNew("l.ini") ? "L-new" : "X"));
    QCOMPARE(ReadFile(path("z.ini")), QByteArray(isNew("z.ini") ? "Z-new" : "Z-old"));
    QCOMPARE(ReadFile(path("x.txt")), QByteArray("X"));
    // Nothing of the commit is left beside the files.
    QStringList expected{"a.ini", "l.ini", "x.txt", "z.ini"};
    if (!isNew("b.ini"))
        expected << QStringLiteral("b.ini");
    if (isNew("n.ini"))
        expected << QStringLiteral("n.ini");
    expected.sort();
    QCOMPARE(Names(dir.path()), expected);
}

void TestFileBatch::specialTargetChangesNothing_data()
{
    QTest::addColumn<QString>("target");  // the target that is no file: a.ini replaced first, b.ini removed,
                                          // z.ini replaced last
    QTest::addColumn<bool>("pipe");       // a named pipe, else a folder
    // clang-format off
    QTest::newRow("pipe replaced last") << "z.ini" << true;
    QTest::newRow("pipe removed") << "b.ini" << true;
    QTest::newRow("folder replaced first") << "a.ini" << false;
    QTest::newRow("folder removed") << "b.ini" << false;
    // clang-format on
}

// A folder, a named pipe or another special file where a file of the batch goes fails the commit before
// anything changes, wherever it stands in the batch; the failure names its full path.
void TestFileBatch::specialTargetChangesNothing()
{
    QFETCH(QString, target);
    QFETCH(bool, pipe);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char* name : {"a.ini", "b.ini", "z.ini"})
        if (QLatin1String(name) != target)
            WriteFile(dir.filePath(QLatin1String(name)), QByteArray("old ") + name);
    const QString special = dir.filePath(target);
    if (pipe)
        QCOMPARE(::mkfifo(QFile::encodeName(special).constData(), 0644), 0);
    else
        QVERIFY(QDir().mkdir(special));
    const QStringList before = Names(dir.path());

    FileBatch batch;
    batch.Write(dir.filePath(QStringLiteral("a.ini")), "new a.ini");
    batch.Remove(dir.filePath(QStringLiteral("b.ini")));
    batch.Write(dir.filePath(QStringLiteral("z.ini")), "new z.ini");
    QString error;
    QStringList changed;
    QVERIFY(!batch.Commit(&error, &changed));
    QVERIFY2(error.startsWith(special + QStringLiteral(": ")), qPrintable(error));
    QCOMPARE(changed, QStringList());
    QCOMPARE(Names(dir.path()), before);
    for (const char* name : {"a.ini", "b.ini", "z.ini"})
        if (QLatin1String(name) != target)
            QCOMPARE(ReadFile(dir.filePath(QLatin1String(name))), QByteArray("old ") + name);
    QCOMPARE(QFileInfo(special).isDir(), !pipe);
    QVERIFY(!QFileInfo(special).isFile());
}

void TestFileBatch::killedCommitLeavesWholeFiles_data() { AddKilledBeforeRenameRows(); }

// A save of three files killed before one of its renames: each file is whole, the old one or the new one, and
// the settings file, renamed last, is new only when both others are. Beside them lie only the temporary files
// of the tool; the next commit replaces all three and removes those.
void TestFileBatch::killedCommitLeavesWholeFiles()
{
    QFETCH(int, renames);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList names{"vehicleno.ini", "driverid.ini", "setting.ini"};
    QList<std::pair<QString, QByteArray>> files;
    for (const QString& name : names) {
        WriteFile(dir.filePath(name), "old " + name.toUtf8());
        files.append({dir.filePath(name), "new " + name.toUtf8()});
    }
    QVERIFY(KillCommitAfterRenames(files, renames));
    for (qsizetype i = 0; i < names.size(); ++i)
        QCOMPARE(ReadFile(dir.filePath(names[i])), (i < renames ? "new " : "old ") + names[i].toUtf8());
    const QRegularExpression temporary(
        QStringLiteral("^\\.(vehicleno|driverid|setting)\\.ini\\.varnelconfig-[A-Za-z0-9]{6}$"));
    for (const QString& name : Names(dir.path()))
        QVERIFY2(names.contains(name) || temporary.match(name).hasMatch(), qPrintable(name));

    FileBatch next;
    for (const QString& name : names)
        next.Write(dir.filePath(name), "next " + name.toUtf8());
    QString error;
    QVERIFY2(next.Commit(&error), qPrintable(error));
    for (const QString& name : names)
        QCOMPARE(ReadFile(dir.filePath(name)), "next " + name.toUtf8());
    QCOMPARE(Names(dir.path()), (QStringList{"driverid.ini", "setting.ini", "vehicleno.ini"}));
}

void TestFileBatch::concurrentSavesLeaveWholeSets_data()
{
    QTest::addColumn<int>("refusal");  // the error number locks fail with; 0: locks work
    QTest::newRow("locks work") << 0;
    QTest::newRow("locks refused (ENOLCK)") << ENOLCK;
}

// Two processes (two copies of the tool) saving different sets of three files into one folder at the same
// time, 40 times: each time both succeed and the folder holds one whole set, all three files of one of them, also
// where the file system refuses locks.
void TestFileBatch::concurrentSavesLeaveWholeSets()
{
    QFETCH(int, refusal);
    SetLockRefusal(refusal);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList names{"vehicleno.ini", "driverid.ini", "setting.ini"};
    constexpr int kRounds = 40;
    QStringList mixed;
    for (int round = 0; round < kRounds; ++round) {
        int start[2];
        QCOMPARE(::pipe(start), 0);
        pid_t savers[2];
        for (int k = 0; k < 2; ++k) {
            savers[k] = ::fork();
            if (savers[k] == 0) {
                ::close(start[1]);
                char c;
                while (::read(start[0], &c, 1) < 0 && errno == EINTR) {
                }
                // Each renames at its own pace, so that the two commits overlap in every way.
                QRandomGenerator random{quint32(::getpid())};
                SetCommitCallFaultHook([&random](CommitCall call, const QString&) {
                    if (call == CommitCall::Rename)
                        ::usleep(random.bounded(2000));
                    return 0;
                });
                ::usleep(random.bounded(1000));
                FileBatch batch;
                for (const QString& name : names)
                    batch.Write(dir.filePath(name), QStringLiteral("%1 %2 %3").arg(k).arg(round).arg(name).toUtf8());
                ::_exit(batch.Commit() ? 0 : 1);
            }
            QVERIFY(savers[k] > 0);
        }
        ::close(start[0]);
        ::close(start[1]);  // both start now
        for (pid_t saver : savers) {
            int status = 0;
            QCOMPARE(::waitpid(saver, &status, 0), saver);
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        QSet<QByteArray> writers;
        for (const QString& name : names) {
            const QList<QByteArray> parts = ReadFile(dir.filePath(name)).split(' ');
            QCOMPARE(parts.size(), 3);
            QCOMPARE(parts[1], QByteArray::number(round));
            QCOMPARE(parts[2], name.toUtf8());
            writers << parts[0];
        }
        if (writers.size() != 1)
            mixed << QString::number(round);
    }
    QVERIFY2(mixed.isEmpty(), qPrintable(QStringLiteral("mixed sets in rounds ") + mixed.join(QLatin1Char(' '))));
    QCOMPARE(Names(dir.path()), (QStringList{"driverid.ini", "setting.ini", "vehicleno.ini"}));
}

// A commit through a held folder lands in that folder even when its path leads elsewhere by the time the commit
// runs (the folder moved away and a symbolic link to another folder put in its place): the sweep of leftovers,
// the new files, the renames and the removals all stay in the held folder, and the other folder keeps every name
// and every byte.
void TestFileBatch::commitStaysInTheHeldFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString card = dir.filePath(QStringLiteral("card"));
    const QString moved = dir.filePath(QStringLiteral("card.moved"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    for (const QString& root : {card, outside}) {
        WriteFile(root + QStringLiteral("/config/a.ini"), "old a");
        WriteFile(root + QStringLiteral("/config/b.ini"), "old b");
        WriteFile(root + QStringLiteral("/config/.a.ini.varnelconfig-abc123"), "left over");
    }
    const QMap<QString, QByteArray> before = FolderState(outside + QStringLiteral("/config"));
    auto held = std::make_shared<HeldFolder>();
    QCOMPARE(held->Open(card, QStringLiteral("config")), 0);
    QVERIFY(QDir().rename(card, moved));
    QVERIFY(QFile::link(outside, card));

    FileBatch batch;
    batch.SetFolder(held);
    batch.Write(card + QStringLiteral("/config/a.ini"), "new a");
    batch.Remove(card + QStringLiteral("/config/b.ini"));
    batch.Write(card + QStringLiteral("/config/n.ini"), "new n");
    QString error;
    QVERIFY2(batch.Commit(&error), qPrintable(error));
    const QString config = moved + QStringLiteral("/config/");
    QCOMPARE(Names(config), (QStringList{"a.ini", "n.ini"}));
    QCOMPARE(ReadFile(config + QStringLiteral("a.ini")), QByteArray("new a"));
    QCOMPARE(ReadFile(config + QStringLiteral("n.ini")), QByteArray("new n"));
    QCOMPARE(FolderState(outside + QStringLiteral("/config")), before);
}

void TestFileBatch::sweepOpensOnlyRegularFiles_data()
{
    QTest::addColumn<bool>("pipe");  // a named pipe, else a device node (that of /dev/null)
    QTest::newRow("named pipe") << true;
    QTest::newRow("device node") << false;
}

// A named pipe or a device node that carries the name of a temporary file of the tool is never opened by the
// sweep of leftovers (opening a device can have effects of its own): it stays as it is and the commit completes,
// while a real leftover beside it goes.
void TestFileBatch::sweepOpensOnlyRegularFiles()
{
    QFETCH(bool, pipe);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("setting.ini"));
    WriteFile(target, "old");
    WriteFile(dir.filePath(QStringLiteral(".setting.ini.varnelconfig-left01")), "left over");
    const QString special = dir.filePath(QStringLiteral(".setting.ini.varnelconfig-abc123"));
    const QByteArray native = QFile::encodeName(special);
    FileOfKind file(special, pipe ? "pipe" : "device");
    if (!file.IsMade())
        QSKIP("this process may not make a device node");

    FileBatch batch;
    batch.Write(target, "new");
    QString error;
    const bool committed = batch.Commit(&error);
    QVERIFY2(committed, qPrintable(error));
    QVERIFY2(file.Opens() == 0, "the special file was opened");
    QCOMPARE(ReadFile(target), QByteArray("new"));
    QCOMPARE(Names(dir.path()), (QStringList{".setting.ini.varnelconfig-abc123", "setting.ini"}));
    struct stat st;
    QCOMPARE(::lstat(native.constData(), &st), 0);
    QVERIFY(pipe ? S_ISFIFO(st.st_mode) : S_ISCHR(st.st_mode));
}

void TestFileBatch::foreignLockEndsTheCommit_data()
{
    QTest::addColumn<bool>("exclusive");
    QTest::newRow("another program writes there") << true;
    QTest::newRow("another program reads there") << false;
}

// Another program holds the folder's lock and does not let go: the commit waits at most the folder lock wait,
// then ends as busy, having changed nothing and left nothing beside the files.
void TestFileBatch::foreignLockEndsTheCommit()
{
    QFETCH(bool, exclusive);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WriteFile(dir.filePath(QStringLiteral("a.ini")), "old a");
    WriteFile(dir.filePath(QStringLiteral("b.ini")), "old b");
    const QMap<QString, QByteArray> before = FolderState(dir.path());
    FolderLockHolder holder(dir.path(), exclusive);
    QVERIFY(holder.IsHeld());
    SetFolderLockWait(50);

    // On a thread of its own, so that a commit that waits for ever fails the test rather than hanging it.
    std::atomic<bool> ended{false};
    bool committed = true;
    bool busy = false;
    QString error;
    QStringList changed{QStringLiteral("-")};
    std::unique_ptr<QThread> committer(QThread::create([&] {
        FileBatch batch;
        batch.Write(dir.filePath(QStringLiteral("a.ini")), "new a");
        batch.Remove(dir.filePath(QStringLiteral("b.ini")));
        committed = batch.Commit(&error, &changed, &busy);
        ended = true;
    }));
    committer->start();
    const bool endedInTime = QTest::qWaitFor([&ended] { return ended.load(); }, 60000);
    holder.Release();
    QVERIFY(committer->wait(60000));
    QVERIFY(endedInTime);
    QVERIFY(!committed);
    QVERIFY(busy);
    QCOMPARE(error, dir.path() + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(EWOULDBLOCK)));
    QCOMPARE(changed, QStringList());
    QCOMPARE(FolderState(dir.path()), before);
}

void TestFileBatch::commitsWhereLocksAreRefused_data()
{
    QTest::addColumn<int>("refusal");
    QTest::newRow("no lock service (ENOLCK)") << ENOLCK;
    QTest::newRow("locks not supported (EOPNOTSUPP)") << EOPNOTSUPP;
    QTest::newRow("no lock call (ENOSYS)") << ENOSYS;
}

// On a file system that refuses locks (a network share without its lock service, say) a commit goes on without
// them: three saves of three files in a row through the held folder each succeed, and each leaves nothing beside
// the files but what a save still running may own: neither a temporary file of its own nor the leftover of an
// interrupted commit that lay there for longer than any save takes; a newer one stays.
void TestFileBatch::commitsWhereLocksAreRefused()
{
    QFETCH(int, refusal);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList names{"vehicleno.ini", "driverid.ini", "setting.ini"};
    for (const QString& name : names)
        WriteFile(dir.filePath(QStringLiteral("config/") + name), "old " + name.toUtf8());
    const QString leftOver = dir.filePath(QStringLiteral("config/.setting.ini.varnelconfig-left01"));
    WriteFile(leftOver, "left over");
    QVERIFY(WrittenAgo(leftOver, kLongAgo));
    WriteFile(dir.filePath(QStringLiteral("config/.vehicleno.ini.varnelconfig-new001")), "maybe a running save's");
    SetLockRefusal(refusal);

    for (int save = 1; save <= 3; ++save) {
        auto held = std::make_shared<HeldFolder>();
        QCOMPARE(held->Open(dir.path(), QStringLiteral("config")), 0);
        FileBatch batch;
        batch.SetFolder(held);
        for (const QString& name : names)
            batch.Write(held->Path() + QLatin1Char('/') + name, QByteArray::number(save) + ' ' + name.toUtf8());
        QString error;
        QVERIFY2(batch.Commit(&error), qPrintable(QStringLiteral("save %1: %2").arg(save).arg(error)));
        QCOMPARE(Names(held->Path()),
                 (QStringList{".vehicleno.ini.varnelconfig-new001", "driverid.ini", "setting.ini", "vehicleno.ini"}));
        for (const QString& name : names)
            QCOMPARE(ReadFile(held->Path() + QLatin1Char('/') + name), QByteArray::number(save) + ' ' + name.toUtf8());
    }
}

void TestFileBatch::pausedSaveWhereLocksAreRefused_data()
{
    QTest::addColumn<int>("renames");         // how many of its files the first save has renamed when it stops
    QTest::addColumn<QStringList>("second");  // the files the second save writes
    // clang-format off
    QTest::newRow("stopped before its renames") << 0 << QStringList{"setting.ini"};
    QTest::newRow("stopped after its user file") << 1 << QStringList{"setting.ini"};
    QTest::newRow("stopped after its user file, the other saves both") << 1 << QStringList{"vehicleno.ini", "setting.ini"};
    // clang-format on
}

// Where the file system refuses locks, another copy of the tool saves {vehicleno.ini, setting.ini} and stops with
// its temporary files written (and maybe its user file renamed) while this one saves into the same folder, then goes
// on. Both succeed, or the one that fails left nothing of its set: the folder holds what the saves that succeeded
// wrote, one after the other, never one save's user file beside another's settings file, and no file of either
// beside them.
void TestFileBatch::pausedSaveWhereLocksAreRefused()
{
    QFETCH(int, renames);
    QFETCH(QStringList, second);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList first{"vehicleno.ini", "setting.ini"};
    QMap<QString, QByteArray> old;
    for (const QString& name : first) {
        WriteFile(dir.filePath(name), "old");
        old[name] = "old";
    }
    SetLockRefusal(ENOLCK);
    SetFolderLockWait(50);

    bool firstSaved = false;
    bool secondSaved = false;
    {
        QList<std::pair<QString, QByteArray>> files;
        for (const QString& name : first)
            files.append({dir.filePath(name), "first"});
        PausedCommit other(files, renames);
        QVERIFY(other.IsPaused());
        FileBatch batch;
        for (const QString& name : second)
            batch.Write(dir.filePath(name), "second");
        secondSaved = batch.Commit();
        firstSaved = other.Finish();
    }
    QList<QMap<QString, QByteArray>> serial;
    for (const bool firstBefore : {true, false}) {
        QMap<QString, QByteArray> state = old;
        for (const bool isFirst : {firstBefore, !firstBefore}) {
            if (isFirst ? firstSaved : secondSaved)
                for (const QString& name : isFirst ? first : second)
                    state[name] = isFirst ? "first" : "second";
        }
        serial << state;
    }
    const QMap<QString, QByteArray> found = FolderState(dir.path());
    QStringList shown;
    for (auto it = found.begin(); it != found.end(); ++it)
        shown << it.key() + QLatin1Char('=') + QString::fromUtf8(it.value());
    QVERIFY2(serial.contains(found),
             qPrintable(QStringLiteral("first %1, second %2: %3")
                            .arg(firstSaved ? "saved" : "failed", secondSaved ? "saved" : "failed",
                                 shown.join(QLatin1Char(' ')))));
}

// Where the file system refuses locks, a save killed part way leaves what no other save takes as left over until it
// is older than any save takes (until then a save still running may own it): the next save finds the folder busy
// and changes nothing; once that old, the next save removes it all and completes.
void TestFileBatch::killedSaveWhereLocksAreRefused()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("setting.ini"));
    WriteFile(target, "old");
    SetLockRefusal(ENOLCK);
    SetFolderLockWait(50);
    QVERIFY(KillCommitBeforeRename(target, "killed"));
    const QMap<QString, QByteArray> left = FolderState(dir.path());
    QVERIFY(left.size() > 1);

    FileBatch batch;
    batch.Write(target, "new");
    QString error;
    bool busy = false;
    QVERIFY(!batch.Commit(&error, nullptr, &busy));
    QVERIFY2(busy, qPrintable(error));
    QCOMPARE(FolderState(dir.path()), left);

    for (auto it = left.begin(); it != left.end(); ++it)
        if (it.key() != QLatin1String("setting.ini"))
            QVERIFY(WrittenAgo(dir.filePath(it.key()), kLongAgo));
    QVERIFY2(batch.Commit(&error), qPrintable(error));
    QCOMPARE(FolderState(dir.path()), (QMap<QString, QByteArray>{{"setting.ini", "new"}}));
}

void TestFileBatch::lockFailuresLeaveNoTemporary_data()
{
    QTest::addColumn<bool>("folderLock");  // the folder's lock fails, else the lock of a new temporary file
    QTest::addColumn<int>("err");
    QTest::addColumn<int>("times");      // how many locks in a row fail
    QTest::addColumn<QString>("error");  // what the commit reports ("" when it succeeds); "@" is the folder
    // clang-format off
    QTest::newRow("temporary: I/O error") << false << EIO << 1 << "@/b.ini: Input/output error";
    QTest::newRow("temporary: interrupted") << false << EINTR << 1 << "";
    QTest::newRow("temporary: held (EAGAIN)") << false << EAGAIN << 1 << "";
    QTest::newRow("temporary: held every time") << false << EAGAIN << 1000 << "@/b.ini: Device or resource busy";
    QTest::newRow("folder: I/O error") << true << EIO << 1000 << "@: Input/output error";
    // clang-format on
}

// A lock that fails for another reason than the file system's refusal of locks: a new temporary file that cannot
// be locked goes at once and the commit goes on with another one, or fails with the reason; the folder's own lock
// failing is no lock granted, and the commit fails with the reason. Whatever the outcome, nothing of the commit is
// left beside the files, and a failed commit changed nothing.
void TestFileBatch::lockFailuresLeaveNoTemporary()
{
    QFETCH(bool, folderLock);
    QFETCH(int, err);
    QFETCH(int, times);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WriteFile(dir.filePath(QStringLiteral("a.ini")), "old a");
    WriteFile(dir.filePath(QStringLiteral("b.ini")), "old b");
    const QMap<QString, QByteArray> before = FolderState(dir.path());
    int failed = 0;
    if (folderLock)
        SetLockRefusal(err);
    else
        SetCommitCallFaultHook([&](CommitCall call, const QString& target) {
            const bool match = call == CommitCall::Lock && QFileInfo(target).fileName() == QLatin1String("b.ini");
            return match && failed < times ? (++failed, err) : 0;
        });

    FileBatch batch;
    batch.Write(dir.filePath(QStringLiteral("a.ini")), "new a");
    batch.Write(dir.filePath(QStringLiteral("b.ini")), "new b");
    QString reported;
    bool busy = true;
    const bool committed = batch.Commit(&reported, nullptr, &busy);
    QVERIFY(!busy);
    QCOMPARE(reported, QString(error).replace(QLatin1Char('@'), dir.path()));
    QCOMPARE(committed, error.isEmpty());
    if (committed)
        QCOMPARE(FolderState(dir.path()), (QMap<QString, QByteArray>{{"a.ini", "new a"}, {"b.ini", "new b"}}));
    else
        QCOMPARE(FolderState(dir.path()), before);
}

QTEST_GUILESS_MAIN(TestFileBatch)
#include "tst_filebatch.moc"
