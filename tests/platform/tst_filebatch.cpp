// Several files put on the disk as one step: commits that run at the same time, and the faults a commit
// meets after some of its files are already in place.

#include "TestFiles.h"
#include "platform/FileBatch.h"

#include <QDir>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

using namespace platform;

class TestFileBatch : public QObject {
    Q_OBJECT
private slots:
    void concurrentCommitsAllSucceed();
};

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
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name),
        (QStringList{"setting.ini", "vehicleno.ini"}));
}

QTEST_GUILESS_MAIN(TestFileBatch)
#include "tst_filebatch.moc"
