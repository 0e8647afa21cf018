// Several files put on the disk as one step: commits that run at the same time, and the faults a commit
// meets after some of its files are already in place.

#include "KilledCommit.h"
#include "TestFiles.h"
#include "platform/FileBatch.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <vector>

using namespace platform;

class TestFileBatch : public QObject {
    Q_OBJECT
private slots:
    void concurrentCommitsAllSucceed();
    void cleanup() { SetCommitCallFaultHook(nullptr); }
    void faultsAfterTheFirstChange_data();
    void faultsAfterTheFirstChange();
    void killedRenamesFinishedByNextCommit_data();
    void killedRenamesFinishedByNextCommit();
    void foreignJournalIgnored_data();
    void foreignJournalIgnored();
};

namespace {

// Every name in `folder`, hidden ones too, sorted.
QStringList Names(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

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
// with one system call of the commit failing. A fault before the renames changes nothing; a refused rename
// puts back what the batch had changed; what cannot be put back, and every change when the folder cannot be
// synced afterwards, is named.
void TestFileBatch::faultsAfterTheFirstChange_data()
{
    QTest::addColumn<CommitCall>("call");
    QTest::addColumn<QString>("file");    // the target whose call fails ("*": any)
    QTest::addColumn<int>("occurrence");  // which of its calls of that kind fails, from 1
    QTest::addColumn<int>("err");
    QTest::addColumn<bool>("lastRefused");     // the rename of z.ini is refused (EPERM) as well
    QTest::addColumn<QString>("error");        // what the commit reports; "*" stands for the folder's name
    QTest::addColumn<QStringList>("changed");  // the targets left changed
    const QStringList all{"a.ini", "b.ini", "n.ini", "l.ini", "z.ini"};
    // clang-format off
    QTest::newRow("last rename refused") << CommitCall::Rename << "z.ini" << 1 << EPERM << false << "z.ini: Operation not permitted" << QStringList();
    QTest::newRow("middle rename refused") << CommitCall::Rename << "l.ini" << 1 << EACCES << false << "l.ini: Permission denied" << QStringList();
    QTest::newRow("refused, one not put back") << CommitCall::Rename << "a.ini" << 2 << EIO << true << "z.ini: Operation not permitted" << QStringList{"a.ini"};
    QTest::newRow("folder not synced") << CommitCall::SyncFolder << "*" << 1 << EIO << false << "*: Input/output error" << all;
    QTest::newRow("permissions not set") << CommitCall::Chmod << "z.ini" << 1 << EPERM << false << "z.ini: Operation not permitted" << QStringList();
    QTest::newRow("close reports an error") << CommitCall::Close << "a.ini" << 1 << EIO << false << "a.ini: Input/output error" << QStringList();
    // clang-format on
}

void TestFileBatch::faultsAfterTheFirstChange()
{
    QFETCH(CommitCall, call);
    QFETCH(QString, file);
    QFETCH(int, occurrence);
    QFETCH(int, err);
    QFETCH(bool, lastRefused);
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

    int seen = 0;
    SetCommitCallFaultHook([&](CommitCall c, const QString& target) {
        const QString name = QFileInfo(target).fileName();
        if (lastRefused && c == CommitCall::Rename && name == QLatin1String("z.ini"))
            return EPERM;
        const bool match = c == call && (file == QLatin1String("*") || name == file);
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

    QCOMPARE(reported, QString(error).replace(QLatin1Char('*'), QFileInfo(dir.path()).fileName()));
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

void TestFileBatch::killedRenamesFinishedByNextCommit_data()
{
    QTest::addColumn<int>("renames");
    // clang-format off
    QTest::newRow("after the first") << 1;
    QTest::newRow("before the last") << 2;
    // clang-format on
}

// A save killed while it renames its files over the old ones: the next commit into the folder completes it
// before doing its own work, so the files of that save change together.
void TestFileBatch::killedRenamesFinishedByNextCommit()
{
    QFETCH(int, renames);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList names{"setting.ini", "vehicleno.ini", "driverid.ini"};
    QList<std::pair<QString, QByteArray>> files;
    for (const QString& name : names) {
        WriteFile(dir.filePath(name), "old " + name.toUtf8());
        files.append({dir.filePath(name), "new " + name.toUtf8()});
    }
    QVERIFY(KillCommitAfterRenames(files, renames));
    QCOMPARE(ReadFile(dir.filePath(names.last())), QByteArray("old driverid.ini"));

    FileBatch next;
    next.Write(dir.filePath(QStringLiteral("other.ini")), "other");
    QString error;
    QVERIFY2(next.Commit(&error), qPrintable(error));
    for (const QString& name : names)
        QCOMPARE(ReadFile(dir.filePath(name)), "new " + name.toUtf8());
    QCOMPARE(ReadFile(dir.filePath(QStringLiteral("other.ini"))), QByteArray("other"));
    QCOMPARE(Names(dir.path()), (QStringList{"driverid.ini", "other.ini", "setting.ini", "vehicleno.ini"}));
}

void TestFileBatch::foreignJournalIgnored_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("temporary");
    QTest::addColumn<bool>("complete");
    // clang-format off
    QTest::newRow("target in the parent folder") << QByteArray("../x") << QByteArray(".x.varnelconfig-abc123") << true;
    QTest::newRow("target by absolute path") << QByteArray("@/x") << QByteArray(".x.varnelconfig-abc123") << true;
    QTest::newRow("temporary in the parent folder") << QByteArray("setting.ini") << QByteArray("../x") << true;
    QTest::newRow("temporary by absolute path") << QByteArray("setting.ini") << QByteArray("@/x") << true;
    QTest::newRow("temporary not the tool's") << QByteArray("setting.ini") << QByteArray("notes.txt") << true;
    QTest::newRow("temporary of another target") << QByteArray("setting.ini") << QByteArray(".x.varnelconfig-abc123") << true;
    QTest::newRow("cut short") << QByteArray("setting.ini") << QByteArray(".setting.ini.varnelconfig-abc123") << false;
    // clang-format on
}

// A journal in the folder that names anything outside it, a file that is not a temporary of the tool's, or
// that was never finished, is removed unfollowed: no file it names changes.
void TestFileBatch::foreignJournalIgnored()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, temporary);
    QFETCH(bool, complete);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("config"));
    const QByteArray parent = QFile::encodeName(dir.path());
    target.replace('@', parent);
    temporary.replace('@', parent);
    WriteFile(dir.filePath(QStringLiteral("x")), "outside");
    WriteFile(folder + QStringLiteral("/setting.ini"), "old");
    WriteFile(folder + QStringLiteral("/notes.txt"), "notes");
    WriteFile(folder + QStringLiteral("/.x.varnelconfig-abc123"), "new x");
    WriteFile(folder + QStringLiteral("/.setting.ini.varnelconfig-abc123"), "new setting");
    const char nul = '\0';
    QByteArray journal = QByteArray("varnelconfig-journal 1") + nul + 'W' + nul + target + nul + temporary + nul;
    if (complete)
        journal += QByteArray("end") + nul;
    WriteFile(folder + QStringLiteral("/.varnelconfig-journal-abc123"), journal);

    FileBatch next;
    next.Write(folder + QStringLiteral("/other.ini"), "other");
    QString error;
    QVERIFY2(next.Commit(&error), qPrintable(error));
    QCOMPARE(ReadFile(dir.filePath(QStringLiteral("x"))), QByteArray("outside"));
    QCOMPARE(Names(dir.path()), (QStringList{"config", "x"}));
    QCOMPARE(ReadFile(folder + QStringLiteral("/setting.ini")), QByteArray("old"));
    QCOMPARE(ReadFile(folder + QStringLiteral("/notes.txt")), QByteArray("notes"));
    QVERIFY(!Names(folder).contains(QStringLiteral(".varnelconfig-journal-abc123")));
    QVERIFY(!Names(folder).contains(QStringLiteral("x")));
}

QTEST_GUILESS_MAIN(TestFileBatch)
#include "tst_filebatch.moc"
