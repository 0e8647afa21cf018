// The one reader and the one writer of whole files, against everything that may stand under a file's name.

#include "TestFiles.h"

#include "platform/FileBatch.h"
#include "platform/FileRead.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

using namespace platform;

Q_DECLARE_METATYPE(platform::ReadStatus)

class TestWholeFiles : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() { SetCommitCallFaultHook(nullptr); }

    void readersTakeOnlyRegularFiles_data();
    void readersTakeOnlyRegularFiles();
    void writerReplacesOnlyFilesAndSyncs_data();
    void writerReplacesOnlyFilesAndSyncs();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Each way to read a file: as its path leads, without following a link there, and below a folder without leaving
// the folder's file system. A pipe, a socket or a device is never opened (a pipe without a writer would keep the
// reader waiting for ever); the size rule is the caller's, a file larger than it is not read. And the start of a file
// as its path leads.
void TestWholeFiles::readersTakeOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("kind");      // as FileOfKind makes it, or "unreadable", "covered folder", "covered file"
    QTest::addColumn<QByteArray>("bytes");  // what a regular file there holds; the rule takes 10 bytes
    QTest::addColumn<ReadStatus>("followed");
    QTest::addColumn<ReadStatus>("notFollowed");
    QTest::addColumn<ReadStatus>("below");

    const QByteArray ten("0123456789");
    const ReadStatus read = ReadStatus::Read;
    const ReadStatus notRegular = ReadStatus::NotRegular;
    // clang-format off
    QTest::newRow("regular file") << "regular" << ten << read << read << read;
    QTest::newRow("empty file") << "regular" << QByteArray("") << read << read << read;
    QTest::newRow("over the size rule by a byte") << "regular" << ten + "A" << ReadStatus::TooLarge << ReadStatus::TooLarge << ReadStatus::TooLarge;
    QTest::newRow("symbolic link to a regular file") << "link" << ten << read << ReadStatus::Link << ReadStatus::Link;
    QTest::newRow("named pipe") << "pipe" << QByteArray() << notRegular << notRegular << notRegular;
    QTest::newRow("socket") << "socket" << QByteArray() << notRegular << notRegular << notRegular;
    QTest::newRow("device") << "device" << QByteArray() << notRegular << notRegular << notRegular;
    QTest::newRow("folder") << "folder" << QByteArray() << notRegular << notRegular << notRegular;
    QTest::newRow("missing") << "missing" << QByteArray() << ReadStatus::Missing << ReadStatus::Missing << ReadStatus::Missing;
    // Root reads every file its modes forbid: the kernel's memory file of this process is a regular file whose
    // first bytes fail to read, for root too.
    QTest::newRow("unreadable") << "unreadable" << QByteArray() << ReadStatus::Failed << ReadStatus::Failed << ReadStatus::Failed;
    QTest::newRow("folder on the way covered by another mount") << "covered folder" << ten << read << read << ReadStatus::OtherMount;
    QTest::newRow("file covered by a bind mount") << "covered file" << ten << read << read << ReadStatus::OtherMount;
    // clang-format on
}

void TestWholeFiles::readersTakeOnlyRegularFiles()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(ReadStatus, followed);
    QFETCH(ReadStatus, notFollowed);
    QFETCH(ReadStatus, below);

    QString folder = m_dir->filePath(QStringLiteral("card"));
    QString relative = QStringLiteral("target");
    std::unique_ptr<FileOfKind> file;
    std::unique_ptr<TestMount> other, covering;
    if (kind == "unreadable") {
        folder = QStringLiteral("/proc/self");
        relative = QStringLiteral("mem");
    } else if (kind == "covered folder") {
        relative = QStringLiteral("covered/target");
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/covered")));
        covering = TestMount::Tmpfs(folder + QStringLiteral("/covered"));
        if (!covering)
            QSKIP("this process may not mount a file system");
        WriteFile(folder + QLatin1Char('/') + relative, bytes);
    } else if (kind == "covered file") {
        // A file of another file system bound over the folder's own file.
        const QString elsewhere = m_dir->filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(elsewhere));
        other = TestMount::Tmpfs(elsewhere);
        if (!other)
            QSKIP("this process may not mount a file system");
        WriteFile(elsewhere + QStringLiteral("/file"), bytes);
        WriteFile(folder + QLatin1Char('/') + relative, "the folder's own");
        covering = TestMount::Bind(elsewhere + QStringLiteral("/file"), folder + QLatin1Char('/') + relative);
        QVERIFY(covering);
    } else {
        file = std::make_unique<FileOfKind>(folder + QLatin1Char('/') + relative, kind, bytes);
        if (!file->IsMade())
            QSKIP("this process may not make this kind of file");
    }
    const QString path = folder + QLatin1Char('/') + relative;
    const bool watched = kind == "pipe" || kind == "socket" || kind == "device" || kind == "folder";

    QByteArray got("old");
    int error = 0;
    const auto check = [&](ReadStatus status, ReadStatus expected) {
        QCOMPARE(status, expected);
        QCOMPARE(got, status == ReadStatus::Read ? bytes : QByteArray());
        if (kind == "unreadable")
            QCOMPARE(error, EIO);
        if (watched)
            QCOMPARE(file->Opens(), 0);
    };
    ReadStatus status = ReadRegularFile(path, 10, &got, &error, Links::Follow);
    check(status, followed);
    status = ReadRegularFile(path, 10, &got, &error, Links::NotFollowed);
    check(status, notFollowed);
    status = ReadRegularFileBelow(folder, relative, 10, &got, &error);
    check(status, below);

    // The start of a file, as its path leads: the first bytes of a larger one.
    status = ReadRegularFileStart(path, 10, &got, &error);
    bytes = bytes.left(10);
    check(status, followed == ReadStatus::TooLarge ? ReadStatus::Read : followed);
}

// The one writer of whole files (a save's files, the card's backups, every copy onto a card): it replaces a regular
// file, or a symbolic link itself (never what it leads to), only once the new content is flushed to the disk, and
// syncs the folder after the rename. Anything else under the name is refused, never opened, and left as it was.
void TestWholeFiles::writerReplacesOnlyFilesAndSyncs_data()
{
    QTest::addColumn<QString>("kind");  // as FileOfKind makes it (a regular file with modes 0640), or "read-only"
    QTest::addColumn<bool>("ownerOnly");
    QTest::addColumn<QString>("refusal");  // after the path; empty when the file is written
    QTest::addColumn<int>("mode");         // of the file written

    // clang-format off
    QTest::newRow("regular file") << "regular" << false << "" << 0640;
    QTest::newRow("regular file, owner only") << "regular" << true << "" << 0600;
    QTest::newRow("missing") << "missing" << false << "" << 0644;
    QTest::newRow("missing, owner only") << "missing" << true << "" << 0600;
    QTest::newRow("symbolic link") << "link" << false << "" << 0644;
    QTest::newRow("named pipe") << "pipe" << false << "Operation not supported" << 0;
    QTest::newRow("socket") << "socket" << false << "Operation not supported" << 0;
    QTest::newRow("device") << "device" << false << "Operation not supported" << 0;
    QTest::newRow("folder") << "folder" << false << "Is a directory" << 0;
    // Root writes every file its modes forbid: a file system mounted read-only refuses root too.
    QTest::newRow("unwritable") << "read-only" << false << "Read-only file system" << 0;
    // clang-format on
}

void TestWholeFiles::writerReplacesOnlyFilesAndSyncs()
{
    QFETCH(QString, kind);
    QFETCH(bool, ownerOnly);
    QFETCH(QString, refusal);
    QFETCH(int, mode);

    const QString folder = m_dir->filePath(QStringLiteral("card"));
    const QString path = folder + QStringLiteral("/setting.ini");
    QVERIFY(QDir().mkpath(folder));
    std::unique_ptr<FileOfKind> file;
    std::unique_ptr<TestMount> readOnly;
    if (kind == "read-only") {
        readOnly = TestMount::Tmpfs(folder, true);
        if (!readOnly)
            QSKIP("this process may not mount a file system");
    } else {
        file = std::make_unique<FileOfKind>(path, kind, "old");
        if (!file->IsMade())
            QSKIP("this process may not make this kind of file");
        if (kind == "regular")
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    }
    const QMap<QString, QByteArray> before = FolderState(folder);
    QStringList calls;
    SetCommitCallFaultHook([&calls](CommitCall call, const QString& target) {
        static const char* const kNames[] = {"chmod", "sync file", "close", "rename", "sync folder", "lock"};
        calls << QLatin1String(kNames[int(call)]) + QLatin1Char(' ') + target;
        return 0;
    });

    QString error;
    const bool written = WriteWholeFile(path, "new", &error, ownerOnly ? FileAccess::OwnerOnly : FileAccess::Kept);
    SetCommitCallFaultHook(nullptr);

    if (!refusal.isEmpty()) {
        QVERIFY(!written);
        QCOMPARE(error, path + QStringLiteral(": ") + refusal);
        QVERIFY2(calls.filter(QStringLiteral("rename")).isEmpty(), qPrintable(calls.join(QLatin1Char('\n'))));
        QCOMPARE(FolderState(folder), before);
        if (file)
            QCOMPARE(file->Opens(), 0);
        return;
    }
    QVERIFY2(written, qPrintable(error));
    QCOMPARE(calls, QStringList({"lock " + path, "chmod " + path, "sync file " + path, "close " + path,
                                 "rename " + path, "sync folder " + folder}));
    const QFileInfo info(path);
    QVERIFY(info.isFile() && !info.isSymLink());
    QCOMPARE(ReadFile(path), QByteArray("new"));
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), mode);
    if (kind == "link")
        QCOMPARE(ReadFile(path + QStringLiteral(".target")), QByteArray("old"));
}

QTEST_GUILESS_MAIN(TestWholeFiles)
#include "tst_wholefiles.moc"
