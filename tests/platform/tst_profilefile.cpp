#include "KilledCommit.h"
#include "TestFiles.h"
#include "platform/ProfileFile.h"
#include "platform/TextCodePage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using namespace platform;

namespace {

QByteArray Bytes(const char* s, int n) { return QByteArray(s, n); }

// `text` as UTF-16LE code units, without a byte-order mark.
QByteArray Utf16Units(const QString& text) { return EncodedText(text, QStringLiteral("UTF-16LE")).mid(2); }

}  // namespace

class TestProfileFile : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("t%1.ini").arg(++m_n));
    }

    void writes_data();
    void writes();
    void reads_data();
    void reads();
    void integers_data();
    void integers();
    void utf8Values();
    void utf8ReadsCutAtCharacterBoundary_data();
    void utf8ReadsCutAtCharacterBoundary();
    void lineBreaksNeverSplitLines_data();
    void lineBreaksNeverSplitLines();
    void wideValuesGoThroughLocaleCharset();
    void codeSetConversion();
    void codeSetConversionsShareNoState();
    void byteOrderMarks_data();
    void byteOrderMarks();
    void utf16FileReadsTheSameAfterAWrite_data();
    void utf16FileReadsTheSameAfterAWrite();
    void utf16WriteKeepsTheBytesItDoesNotWrite_data();
    void utf16WriteKeepsTheBytesItDoesNotWrite();
    void leadingZeroWidthNoBreakSpaceKept_data();
    void leadingZeroWidthNoBreakSpaceKept();
    void onlyRegularFilesAreRead();
    void failedCommitKeepsOldFile();
    void commitIntoMissingFolderFails();
    void commitRemovesItsOwnLeftovers();
    void redirectKeepsFileUntouched();
    void concurrentWritersLoseNothing();

private:
    QTemporaryDir m_dir;
    QString m_path;
    int m_n = 0;
};

// op: "w" write, "k" delete key, "s" delete section. `initial` null: no file.
void TestProfileFile::writes_data()
{
    QTest::addColumn<QByteArray>("initial");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");

    // clang-format off
    QTest::newRow("replace in place") << QByteArray("[A]\r\nX=1\r\nY=2\r\n") << "w" << "A" << "X" << "9" << QByteArray("[A]\r\nX=9\r\nY=2\r\n");
    QTest::newRow("replace drops blanks") << QByteArray("[A]\r\n X = 1 \r\n") << "w" << "A" << "X" << "5" << QByteArray("[A]\r\nX=5\r\n");
    QTest::newRow("new key after last key of section") << QByteArray("[A]\r\nX=1\r\n\r\n;c\r\n[B]\r\nZ=1\r\n") << "w" << "A" << "Y" << "2" << QByteArray("[A]\r\nX=1\r\nY=2\r\n\r\n;c\r\n[B]\r\nZ=1\r\n");
    QTest::newRow("new key in empty section") << QByteArray("[A]\r\n[B]\r\n") << "w" << "A" << "K" << "v" << QByteArray("[A]\r\nK=v\r\n[B]\r\n");
    QTest::newRow("new section at end, no blank line") << QByteArray(";Configuration Tool 2026/01/02 03:04:05\r\n[A]\r\nX=1\r\n") << "w" << "B" << "K" << "v" << QByteArray(";Configuration Tool 2026/01/02 03:04:05\r\n[A]\r\nX=1\r\n[B]\r\nK=v\r\n");
    QTest::newRow("missing file created") << QByteArray() << "w" << "A" << "K" << "v" << QByteArray("[A]\r\nK=v\r\n");
    QTest::newRow("LF lines become CR LF") << QByteArray("[A]\nX=1\n") << "w" << "A" << "Y" << "2" << QByteArray("[A]\r\nX=1\r\nY=2\r\n");
    QTest::newRow("CR-only file") << QByteArray("[A]\rX=1\r") << "w" << "A" << "X" << "2" << QByteArray("[A]\r\nX=2\r\n");
    QTest::newRow("no final line end") << QByteArray("[A]\r\nX=1") << "w" << "A" << "Y" << "2" << QByteArray("[A]\r\nX=1\r\nY=2\r\n");
    QTest::newRow("case-insensitive match") << QByteArray("[Sec]\r\nkey=1\r\n") << "w" << "SEC" << "KEY" << "2" << QByteArray("[Sec]\r\nKEY=2\r\n");
    QTest::newRow("first occurrence wins") << QByteArray("[A]\r\nX=1\r\nX=2\r\n[a]\r\nX=3\r\n") << "w" << "A" << "X" << "9" << QByteArray("[A]\r\nX=9\r\nX=2\r\n[a]\r\nX=3\r\n");
    QTest::newRow("section name with slash") << QByteArray("[3G/LTE]\r\nAPN=a\r\n") << "w" << "3G/LTE" << "APN" << "b" << QByteArray("[3G/LTE]\r\nAPN=b\r\n");
    QTest::newRow("other lines kept") << QByteArray(";hdr\r\n\r\n[A]\r\n; note\r\nnoequals\r\nX=1\r\n") << "w" << "A" << "X" << "2" << QByteArray(";hdr\r\n\r\n[A]\r\n; note\r\nnoequals\r\nX=2\r\n");
    QTest::newRow("header without ] is no section") << QByteArray("[A\r\nX=1\r\n") << "w" << "A" << "X" << "2" << QByteArray("[A\r\nX=1\r\n[A]\r\nX=2\r\n");
    QTest::newRow("binary bytes kept") << Bytes("\x00\xff\x01\r\n[A]\r\nX=1\r\n", 15) << "w" << "A" << "Y" << "2" << Bytes("\x00\xff\x01\r\n[A]\r\nX=1\r\nY=2\r\n", 20);
    QTest::newRow("delete key") << QByteArray("[A]\r\nX=1\r\nY=2\r\n") << "k" << "a" << "x" << "" << QByteArray("[A]\r\nY=2\r\n");
    QTest::newRow("delete section with its lines") << QByteArray("[A]\r\nX=1\r\n;c\r\n\r\n[B]\r\nY=2\r\n") << "s" << "A" << "" << "" << QByteArray("[B]\r\nY=2\r\n");
    QTest::newRow("delete missing key leaves bytes alone") << QByteArray("[A]\nX=1\n") << "k" << "A" << "Q" << "" << QByteArray("[A]\nX=1\n");
    QTest::newRow("delete in missing file creates nothing") << QByteArray() << "s" << "A" << "" << "" << QByteArray();
    // clang-format on
}

void TestProfileFile::writes()
{
    QFETCH(QByteArray, initial);
    QFETCH(QString, op);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);

    if (!initial.isNull())
        WriteFile(m_path, initial);
    bool ok = false;
    if (op == QLatin1String("w"))
        ok = ProfileWriteString(section, key, value, m_path);
    else if (op == QLatin1String("k"))
        ok = ProfileDeleteKey(section, key, m_path);
    else
        ok = ProfileDeleteSection(section, m_path);
    QVERIFY(ok);
    QCOMPARE(QFile::exists(m_path), !expected.isNull());
    QCOMPARE(ReadFile(m_path), expected);
}

void TestProfileFile::reads_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("def");
    QTest::addColumn<int>("buf");
    QTest::addColumn<QString>("expected");

    const QByteArray longValue(10000, 'x');
    // clang-format off
    QTest::newRow("plain") << QByteArray("[A]\r\nX=hello\r\n") << "A" << "X" << "d" << 500 << "hello";
    QTest::newRow("blanks trimmed") << QByteArray("[A]\r\n  X =  hello world \t\r\n") << "A" << "X" << "d" << 500 << "hello world";
    QTest::newRow("quotes removed") << QByteArray("[A]\r\nX=\"a b \"\r\n") << "A" << "X" << "d" << 500 << "a b ";
    QTest::newRow("inner quotes kept") << QByteArray("[A]\r\nX=\"a\"b\"\r\n") << "A" << "X" << "d" << 500 << "a\"b";
    QTest::newRow("lone quote kept") << QByteArray("[A]\r\nX=\"\r\n") << "A" << "X" << "d" << 500 << "\"";
    QTest::newRow("unmatched quote kept") << QByteArray("[A]\r\nX=\"abc\r\n") << "A" << "X" << "d" << 500 << "\"abc";
    QTest::newRow("empty value is no default") << QByteArray("[A]\r\nX=\r\n") << "A" << "X" << "d" << 500 << "";
    QTest::newRow("missing key: default without trailing blanks") << QByteArray("[A]\r\nX=1\r\n") << "A" << "Y" << " def  " << 500 << " def";
    QTest::newRow("missing section") << QByteArray("[A]\r\nX=1\r\n") << "B" << "X" << "d" << 500 << "d";
    QTest::newRow("missing file") << QByteArray() << "A" << "X" << "d" << 500 << "d";
    QTest::newRow("case-insensitive") << QByteArray("[gui]\r\nvender=5\r\n") << "GUI" << "Vender" << "d" << 500 << "5";
    QTest::newRow("key of another section not found") << QByteArray("[A]\r\n[B]\r\nX=1\r\n") << "A" << "X" << "d" << 500 << "d";
    QTest::newRow("line without = is no key") << QByteArray("[A]\r\nX\r\n") << "A" << "X" << "d" << 500 << "d";
    QTest::newRow("first section of two") << QByteArray("[A]\r\nX=1\r\n[A]\r\nX=2\r\nY=3\r\n") << "A" << "Y" << "d" << 500 << "d";
    QTest::newRow("CR-only lines") << QByteArray("[A]\rX=1\rY=2\r") << "A" << "Y" << "d" << 500 << "2";
    QTest::newRow("value cut to buffer") << QByteArray("[A]\r\nX=abcdef\r\n") << "A" << "X" << "d" << 4 << "abc";
    QTest::newRow("default cut to buffer") << QByteArray() << "A" << "X" << "abcdef" << 3 << "ab";
    QTest::newRow("text cut between the halves of a surrogate pair") << QByteArray("[A]\r\nX=ab\xf0\x9f\x98\x80\r\n") << "A" << "X" << "d" << 4 << "ab";
    QTest::newRow("very long line") << (QByteArray("[A]\r\nX=") + longValue + "\r\n") << "A" << "X" << "d" << 500 << QString(499, QLatin1Char('x'));
    QTest::newRow("binary garbage before section") << Bytes("\x00\x01\xfe]]==[\r\n[A]\r\nX=ok\r\n", 21) << "A" << "X" << "d" << 500 << "ok";
    // clang-format on
}

void TestProfileFile::reads()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, def);
    QFETCH(int, buf);
    QFETCH(QString, expected);
    if (!file.isNull())
        WriteFile(m_path, file);
    QCOMPARE(ProfileGetString(section, key, def, m_path, buf), expected);
}

void TestProfileFile::integers_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("expected");
    // clang-format off
    QTest::newRow("plain") << QByteArray("N=42") << 42;
    QTest::newRow("leading digits") << QByteArray("N=42A9") << 42;
    QTest::newRow("no digits") << QByteArray("N=B42") << 0;
    QTest::newRow("plus sign") << QByteArray("N=+1") << 1;
    QTest::newRow("minus sign") << QByteArray("N=-5") << -5;
    QTest::newRow("blanks") << QByteArray("N=   12  ") << 12;
    QTest::newRow("quoted") << QByteArray("N=\"15\"") << 15;
    QTest::newRow("empty gives default") << QByteArray("N=") << 7;
    QTest::newRow("missing gives default") << QByteArray("M=3") << 7;
    QTest::newRow("wraps to -1") << QByteArray("N=4294967295") << -1;
    QTest::newRow("wraps to 0") << QByteArray("N=4294967296") << 0;
    QTest::newRow("past int max") << QByteArray("N=2147483648") << int(0x80000000u);
    QTest::newRow("sign alone") << QByteArray("N=-") << 0;
    // clang-format on
}

void TestProfileFile::integers()
{
    QFETCH(QByteArray, line);
    QFETCH(int, expected);
    WriteFile(m_path, "[S]\r\n" + line + "\r\n");
    QCOMPARE(ProfileGetInt(QStringLiteral("S"), QStringLiteral("N"), 7, m_path), expected);
}

void TestProfileFile::utf8Values()
{
    const QByteArray title = QStringLiteral("카메라 앞쪽 ①②③④⑤⑥").toUtf8();  // 12 characters, 36 bytes
    QVERIFY(ProfileWriteStringUtf8(QStringLiteral("DEVICE"), QStringLiteral("CAM1_TITLE"), title, m_path));
    QCOMPARE(ReadFile(m_path), "[DEVICE]\r\nCAM1_TITLE=" + title + "\r\n");
    QCOMPARE(ProfileGetStringUtf8(QStringLiteral("DEVICE"), QStringLiteral("CAM1_TITLE"), "", m_path), title);

    // Reads fill a 128-byte buffer: 127 bytes at most.
    const QByteArray longValue(200, 'a');
    QVERIFY(ProfileWriteStringUtf8(QStringLiteral("DEVICE"), QStringLiteral("LONG"), longValue, m_path));
    QCOMPARE(ProfileGetStringUtf8(QStringLiteral("DEVICE"), QStringLiteral("LONG"), "", m_path).size(), 127);
    QCOMPARE(ProfileGetStringUtf8(QStringLiteral("DEVICE"), QStringLiteral("NONE"), "d  ", m_path), QByteArray("d"));
}

void TestProfileFile::utf8ReadsCutAtCharacterBoundary_data()
{
    QTest::addColumn<QByteArray>("value");  // as it stands in the file; null: the key is missing
    QTest::addColumn<QByteArray>("def");
    QTest::addColumn<int>("buf");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray korean = QStringLiteral("카메라").toUtf8().repeated(15);              // 45 characters, 135 bytes
    const QByteArray accents = QStringLiteral("é").toUtf8().repeated(70);                  // 140 bytes
    const QByteArray emoji = QByteArray("a") + QStringLiteral("😀").toUtf8().repeated(40);  // 161 bytes
    // clang-format off
    QTest::newRow("three-byte characters") << korean << QByteArray() << 128 << korean.left(126);
    QTest::newRow("two-byte characters") << accents << QByteArray() << 128 << accents.left(126);
    QTest::newRow("four-byte characters") << emoji << QByteArray() << 128 << emoji.left(125);
    QTest::newRow("a character that just fits") << korean << QByteArray() << 127 << korean.left(126);
    QTest::newRow("default cut too") << QByteArray() << korean << 10 << korean.left(9);
    QTest::newRow("default, one byte short") << QByteArray() << korean << 9 << korean.left(6);
    QTest::newRow("ASCII cut to the byte") << QByteArray(200, 'x') << QByteArray() << 128 << QByteArray(127, 'x');
    // Bytes that are no UTF-8 at all are cut where the buffer ends, as before.
    QTest::newRow("stray continuation bytes") << QByteArray(200, '\x80') << QByteArray() << 128 << QByteArray(127, '\x80');
    // clang-format on
}

void TestProfileFile::utf8ReadsCutAtCharacterBoundary()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, def);
    QFETCH(int, buf);
    QFETCH(QByteArray, expected);
    if (!value.isNull())
        WriteFile(m_path, "[DEVICE]\r\nCAM1_TITLE=" + value + "\r\n");
    const QByteArray got =
        ProfileGetStringUtf8(QStringLiteral("DEVICE"), QStringLiteral("CAM1_TITLE"), def, m_path, buf);
    QCOMPARE(got, expected);
    // Reading it again after it was written back gives the same bytes (it no longer changes on every save).
    QVERIFY(ProfileWriteStringUtf8(QStringLiteral("DEVICE"), QStringLiteral("CAM1_TITLE"), got, m_path));
    QCOMPARE(ProfileGetStringUtf8(QStringLiteral("DEVICE"), QStringLiteral("CAM1_TITLE"), def, m_path, buf), got);
}

// A value, key or section that carries a line break must not become lines of its own: the break would let
// text typed into one setting add sections and keys that win over the real ones on the next read.
void TestProfileFile::lineBreaksNeverSplitLines_data()
{
    QTest::addColumn<QString>("form");  // "text", "utf8" or "document"
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("line");  // the line the write leaves in [DEVICE]

    const QString injection = QStringLiteral("cam\r\n[RECORD]\r\nENC_USERPWD=5");
    for (const char* form : {"text", "utf8", "document"}) {
        // clang-format off
        QTest::addRow("%s: CR LF in a value", form) << form << "DEVICE" << "CAM1_TITLE" << injection << QByteArray("CAM1_TITLE=cam[RECORD]ENC_USERPWD=5");
        QTest::addRow("%s: LF and CR alone in a value", form) << form << "DEVICE" << "CAM1_TITLE" << "a\nb\rc" << QByteArray("CAM1_TITLE=abc");
        QTest::addRow("%s: line break in a key", form) << form << "DEVICE" << "K\r\n[RECORD]\r\nENC_USERPWD" << "5" << QByteArray("K[RECORD]ENC_USERPWD=5");
        QTest::addRow("%s: line break in a section", form) << form << "DEV\nICE" << "CAM1_TITLE" << "x" << QByteArray("CAM1_TITLE=x");
        // clang-format on
    }
}

void TestProfileFile::lineBreaksNeverSplitLines()
{
    QFETCH(QString, form);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, line);

    const QByteArray before("[DEVICE]\r\nCAM1_TITLE=old\r\n[RECORD]\r\nENC_USERPWD=1\r\n");
    WriteFile(m_path, before);
    if (form == QLatin1String("text")) {
        QVERIFY(ProfileWriteString(section, key, value, m_path));
    } else if (form == QLatin1String("utf8")) {
        QVERIFY(ProfileWriteStringUtf8(section, key, value.toUtf8(), m_path));
    } else {
        ProfileDocument doc;
        doc.SetBytes(before);
        doc.WriteString(section, key, value);
        WriteFile(m_path, doc.ToBytes());
    }

    const QByteArray after = ReadFile(m_path);
    // Every line ends in CR LF, and nothing else breaks a line.
    QCOMPARE(after.count('\r'), after.count("\r\n"));
    QCOMPARE(after.count('\n'), after.count("\r\n"));
    const QList<QByteArray> lines = after.split('\n');
    // No section but the two there were.
    QCOMPARE(std::count_if(lines.begin(), lines.end(), [](const QByteArray& l) { return l.startsWith('['); }), 2);
    QCOMPARE(lines[0], QByteArray("[DEVICE]\r"));
    QVERIFY2(lines.contains(line + '\r'), after.constData());
    QCOMPARE(lines[lines.size() - 3], QByteArray("[RECORD]\r"));
    // The real section is the one read.
    QCOMPARE(ProfileGetInt(QStringLiteral("RECORD"), QStringLiteral("ENC_USERPWD"), 0, m_path), 1);
}

void TestProfileFile::wideValuesGoThroughLocaleCharset()
{
    // The tests run in a UTF-8 locale: text values land as UTF-8 and come back whole.
    const QString text = QStringLiteral("Zoné €");
    QVERIFY(ProfileWriteString(QStringLiteral("A"), QStringLiteral("T"), text, m_path));
    QCOMPARE(ReadFile(m_path), "[A]\r\nT=" + text.toUtf8() + "\r\n");
    QCOMPARE(ProfileGetString(QStringLiteral("A"), QStringLiteral("T"), QString(), m_path, 500), text);
}

void TestProfileFile::codeSetConversion()
{
    QCOMPARE(ToCodeSet(QStringLiteral("aé€b"), "ISO-8859-1"), QByteArray("a\xe9?b"));
    QCOMPARE(FromCodeSet(QByteArray("a\xe9"), "ISO-8859-1"), QStringLiteral("aé"));
    QCOMPARE(ToCodeSet(QStringLiteral("a😀b"), "ISO-8859-1"), QByteArray("a?b"));
    // A plain C locale counts as UTF-8, as it does for Qt.
    QCOMPARE(ToCodeSet(QStringLiteral("é"), "ANSI_X3.4-1968"), QStringLiteral("é").toUtf8());
    // U+FEFF at the start of a text is a character of the text, in either direction.
    QCOMPARE(FromCodeSet("\xef\xbb\xbfHome", "UTF-8"), QStringLiteral("\uFEFFHome"));
    QCOMPARE(ToCodeSet(QStringLiteral("\uFEFFHome"), "UTF-8"), QByteArray("\xef\xbb\xbfHome"));
}

// Conversions with a character set other than UTF-8 keep what they open: one leaves no state for the next (a
// text that ends shifted into Korean), and threads that convert at once do not meet.
void TestProfileFile::codeSetConversionsShareNoState()
{
    QCOMPARE(FromCodeSet("\x0e\x30\x21", "ISO-2022-KR"), QStringLiteral("가"));
    QCOMPARE(FromCodeSet("0!", "ISO-2022-KR"), QStringLiteral("0!"));

    const QString text = QStringLiteral("카메라 Zoné € 0!");
    const QList<QByteArray> codeSets{"EUC-KR", "ISO-8859-1", "ISO-2022-KR"};
    QList<QByteArray> encoded;
    QStringList decoded;
    for (const QByteArray& codeSet : codeSets) {
        encoded << ToCodeSet(text, codeSet);
        decoded << FromCodeSet(encoded.last(), codeSet);
    }
    QCOMPARE(decoded[0], QStringLiteral("카메라 Zon? € 0!"));
    QCOMPARE(decoded[1], QStringLiteral("??? Zoné ? 0!"));

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
                for (int c = 0; c < codeSets.size(); ++c)
                    if (ToCodeSet(text, codeSets[c]) != encoded[c]
                        || FromCodeSet(encoded[c], codeSets[c]) != decoded[c])
                        ++wrong;
        });
    for (std::thread& thread : threads)
        thread.join();
    QCOMPARE(wrong.load(), 0);
}

// A file that starts with a UTF-8 or a UTF-16LE byte-order mark is read in that encoding, its first section
// included, and a write keeps the mark and the encoding.
void TestProfileFile::byteOrderMarks_data()
{
    QTest::addColumn<QString>("encoding");
    // clang-format off
    QTest::newRow("no mark") << "";
    QTest::newRow("UTF-8 with mark") << "UTF-8";
    QTest::newRow("UTF-16LE with mark") << "UTF-16LE";
    // clang-format on
}

void TestProfileFile::byteOrderMarks()
{
    QFETCH(QString, encoding);
    const auto encode = [&encoding](const QString& text) { return EncodedText(text, encoding); };
    WriteFile(m_path, encode(QStringLiteral("[GUI]\r\nVender=5\r\nTitle=Zoné €\r\n[B]\r\nX=\"q\"\r\n")));
    QCOMPARE(ProfileGetInt(QStringLiteral("GUI"), QStringLiteral("Vender"), 0, m_path), 5);
    QCOMPARE(ProfileGetString(QStringLiteral("gui"), QStringLiteral("TITLE"), QString(), m_path, 500),
             QStringLiteral("Zoné €"));
    QCOMPARE(ProfileGetStringUtf8(QStringLiteral("GUI"), QStringLiteral("Title"), QByteArray(), m_path),
             QStringLiteral("Zoné €").toUtf8());
    QCOMPARE(ProfileGetString(QStringLiteral("B"), QStringLiteral("X"), QString(), m_path, 500), QStringLiteral("q"));

    QVERIFY(ProfileWriteString(QStringLiteral("GUI"), QStringLiteral("Language"), QStringLiteral("1"), m_path));
    QVERIFY(ProfileWriteString(QStringLiteral("B"), QStringLiteral("Y"), QStringLiteral("ü"), m_path));
    QCOMPARE(ReadFile(m_path),
             encode(QStringLiteral("[GUI]\r\nVender=5\r\nTitle=Zoné €\r\nLanguage=1\r\n[B]\r\nX=\"q\"\r\nY=ü\r\n")));
}

// A UTF-16LE file loses exactly one byte-order mark; a U+FEFF or U+FFFE after it is text of the first line, read
// and written back as such, so the file reads the same before and after a write.
void TestProfileFile::utf16FileReadsTheSameAfterAWrite_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");  // S/K, "d" when missing

    // clang-format off
    QTest::newRow("mark, U+FEFF, U+FFFE on a line of their own") << QByteArray::fromHex("fffefffefeff") + Utf16Units("\r\n[S]\r\nK=v\r\n") << "v";
    QTest::newRow("mark, then U+FEFF twice before the first section") << QByteArray::fromHex("fffefffefffe") + Utf16Units("[S]\r\nK=v\r\n") << "d";
    // clang-format on
}

void TestProfileFile::utf16FileReadsTheSameAfterAWrite()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    WriteFile(m_path, file);
    QCOMPARE(ProfileGetString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d"), m_path, 500), expected);

    QVERIFY(ProfileWriteString(QStringLiteral("T"), QStringLiteral("X"), QStringLiteral("1"), m_path));
    QCOMPARE(ReadFile(m_path), file + EncodedText(QStringLiteral("[T]\r\nX=1\r\n"), "UTF-16LE").mid(2));
    QCOMPARE(ProfileGetString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d"), m_path, 500), expected);
}

// A write to a UTF-16LE file changes the line it writes and no other: a line that is no well-formed text (a lone
// surrogate) keeps its bytes, and an odd last byte, half a code unit, stays the file's last byte.
void TestProfileFile::utf16WriteKeepsTheBytesItDoesNotWrite_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");  // written as 1
    QTest::addColumn<QByteArray>("expected");

    const QByteArray mark = QByteArray::fromHex("fffe");
    const QByteArray loneHigh = mark + Utf16Units("[S]\r\na=") + QByteArray::fromHex("00d8") + Utf16Units("\r\n");
    const QByteArray loneLow = mark + Utf16Units("[S]\r\n;") + QByteArray::fromHex("00dc") + Utf16Units("\r\na=2\r\n");
    const QByteArray odd = mark + Utf16Units("[S]\r\na=2\r\n") + "X";
    // clang-format off
    QTest::newRow("lone surrogate, a key after it") << loneHigh << "S" << "b" << loneHigh + Utf16Units("b=1\r\n");
    QTest::newRow("lone surrogate, a new section") << loneHigh << "T" << "x" << loneHigh + Utf16Units("[T]\r\nx=1\r\n");
    QTest::newRow("lone surrogate, its own line written") << loneHigh << "S" << "a" << mark + Utf16Units("[S]\r\na=1\r\n");
    QTest::newRow("lone surrogate in a comment, a key replaced") << loneLow << "S" << "a" << loneLow.chopped(6) + Utf16Units("1\r\n");
    QTest::newRow("lone surrogate without a line end") << mark + Utf16Units("[S]\r\na=2\r\n;") + QByteArray::fromHex("3dd8") << "S" << "b" << mark + Utf16Units("[S]\r\na=2\r\nb=1\r\n;") + QByteArray::fromHex("3dd8") + Utf16Units("\r\n");
    QTest::newRow("odd byte, a key added") << odd << "S" << "b" << odd.chopped(1) + Utf16Units("b=1\r\n") + "X";
    QTest::newRow("odd byte, a new section") << odd << "T" << "x" << odd.chopped(1) + Utf16Units("[T]\r\nx=1\r\n") + "X";
    QTest::newRow("odd byte after a line without its end") << odd.chopped(5) + "X" << "S" << "b" << odd.chopped(1) + Utf16Units("b=1\r\n") + "X";
    // clang-format on
}

void TestProfileFile::utf16WriteKeepsTheBytesItDoesNotWrite()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QByteArray, expected);
    WriteFile(m_path, file);
    const auto read = [this](const QString& k) {
        return ProfileGetString(QStringLiteral("S"), k, QStringLiteral("d"), m_path, 500);
    };
    const QString before = read(QStringLiteral("a"));

    QVERIFY(ProfileWriteString(section, key, QStringLiteral("1"), m_path));
    QCOMPARE(ReadFile(m_path), expected);
    QCOMPARE(ProfileGetString(section, key, QString(), m_path, 500), QStringLiteral("1"));
    if (key != QLatin1String("a"))
        QCOMPARE(read(QStringLiteral("a")), before);
}

// A value or a key that begins with U+FEFF (a zero-width no-break space) keeps it: only the file's own mark, at
// its very start, is no text.
void TestProfileFile::leadingZeroWidthNoBreakSpaceKept_data() { byteOrderMarks_data(); }

void TestProfileFile::leadingZeroWidthNoBreakSpaceKept()
{
    QFETCH(QString, encoding);
    const QString home = QStringLiteral("\uFEFFHome");
    WriteFile(m_path, EncodedText(QStringLiteral("[S]\r\nA=1\r\n"), encoding));
    QVERIFY(ProfileWriteString(QStringLiteral("S"), QStringLiteral("T"), home, m_path));
    QVERIFY(ProfileWriteStringUtf8(QStringLiteral("S"), QStringLiteral("U"), home.toUtf8(), m_path));
    QVERIFY(ProfileWriteString(QStringLiteral("S"), QStringLiteral("\uFEFF; c"), QStringLiteral("v"), m_path));
    // The key is no comment: a new key goes after it, the last key of the section.
    QVERIFY(ProfileWriteString(QStringLiteral("S"), QStringLiteral("Z"), QStringLiteral("2"), m_path));
    QCOMPARE(
        ReadFile(m_path),
        EncodedText(QStringLiteral("[S]\r\nA=1\r\nT=\uFEFFHome\r\nU=\uFEFFHome\r\n\uFEFF; c=v\r\nZ=2\r\n"), encoding));

    QCOMPARE(ProfileGetString(QStringLiteral("S"), QStringLiteral("T"), QString(), m_path, 500), home);
    QCOMPARE(ProfileGetString(QStringLiteral("S"), QStringLiteral("U"), QString(), m_path, 500), home);
    QCOMPARE(ProfileGetStringUtf8(QStringLiteral("S"), QStringLiteral("U"), QByteArray(), m_path), home.toUtf8());
    QCOMPARE(ProfileGetString(QStringLiteral("S"), QStringLiteral("\uFEFF; c"), QString(), m_path, 500),
             QStringLiteral("v"));
}

// Only a regular file is read: a named pipe is never opened (a read would wait for a writer for ever), and
// gives the defaults like a missing file. (The reader itself is tested against every kind of file in
// tst_wholefiles.)
void TestProfileFile::onlyRegularFilesAreRead()
{
    NamedPipe pipe(m_path);
    QVERIFY(pipe.IsMade());
    QCOMPARE(ProfileGetString(QStringLiteral("A"), QStringLiteral("X"), QStringLiteral("d"), m_path, 500),
             QStringLiteral("d"));
    QVERIFY(!pipe.Opened());
}

void TestProfileFile::failedCommitKeepsOldFile()
{
    const QByteArray old("[A]\r\nX=old\r\n");
    WriteFile(m_path, old);
    SetCommitFaultHook([](const QString& temp) {
        // The new content is complete in the temporary file beside the target when the fault strikes.
        return !QFile::exists(temp);
    });
    ProfileDocument doc;
    doc.SetBytes("[A]\r\nX=new\r\n");
    QString error;
    QVERIFY(!doc.Commit(m_path, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!ProfileWriteString(QStringLiteral("A"), QStringLiteral("X"), QStringLiteral("new"), m_path));
    SetCommitFaultHook(nullptr);

    QCOMPARE(ReadFile(m_path), old);
    // Nothing of the failed commit is left beside the file.
    const QStringList left = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
    QVERIFY2(left.filter(QFileInfo(m_path).fileName()) == QStringList{QFileInfo(m_path).fileName()},
             qPrintable(left.join(QLatin1Char(' '))));

    QVERIFY(doc.Commit(m_path));
    QCOMPARE(ReadFile(m_path), QByteArray("[A]\r\nX=new\r\n"));
}

void TestProfileFile::commitIntoMissingFolderFails()
{
    ProfileDocument doc;
    doc.SetBytes("[A]\r\nX=1\r\n");
    QString error;
    QVERIFY(!doc.Commit(m_dir.filePath(QStringLiteral("no/such/dir/setting.ini")), &error));
    QVERIFY(!error.isEmpty());
}

// A save killed between writing its temporary file and renaming it leaves that file beside the target; the
// next commit to that target removes such files. The user's own files beside it ("setting.ini.backup" and the
// like), a temporary file that a commit still holds, names that only look alike and anything that is no plain
// file stay.
void TestProfileFile::commitRemovesItsOwnLeftovers()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("setting.ini"));
    WriteFile(target, "[A]\r\nX=old\r\n");
    QVERIFY(KillCommitBeforeRename(target, "[A]\r\nX=partial\r\n"));
    const QDir::Filters all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    QStringList left = QDir(dir.path()).entryList(all);
    left.removeOne(QStringLiteral("setting.ini"));
    QCOMPARE(left.size(), 1);
    const QString leftover = left.first();
    // A hidden name of the tool's own, unlike any name a user gives a copy of the file.
    QVERIFY2(leftover.startsWith(QLatin1Char('.')) && leftover.contains(QStringLiteral("setting.ini")),
             qPrintable(leftover));
    QCOMPARE(ReadFile(dir.filePath(leftover)), QByteArray("[A]\r\nX=partial\r\n"));

    // The same name with other random letters is a leftover too; the rest is not the commit's.
    const QString stem = leftover.chopped(6);
    QString otherCase = leftover;
    otherCase.replace(QStringLiteral("setting"), QStringLiteral("Setting"));
    QString otherTarget = leftover;
    otherTarget.replace(QStringLiteral("setting.ini"), QStringLiteral("driverid.ini"));
    const QStringList leftovers{stem + QStringLiteral("zz9ZZ0")};
    const QStringList others{QStringLiteral("setting.ini.backup"),
                             QStringLiteral("setting.ini.old001"),
                             QStringLiteral("setting.ini.AbC123"),
                             QStringLiteral("setting.ini.bak"),
                             stem + QStringLiteral("AbC12"),
                             stem + QStringLiteral("AbC1234"),
                             stem + QStringLiteral("Ab-123"),
                             otherCase,
                             otherTarget,
                             stem + QStringLiteral("InUse1"),
                             QStringLiteral("keep.txt")};
    for (const QString& name : leftovers + others)
        WriteFile(dir.filePath(name), "[A]\r\nX=partial");
    QVERIFY(QDir(dir.path()).mkdir(stem + QStringLiteral("Dir123")));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("keep.txt")), dir.filePath(stem + QStringLiteral("Lnk123"))));
    // Another commit to the same file is writing this one right now.
    const int busy =
        ::open(QFile::encodeName(dir.filePath(stem + QStringLiteral("InUse1"))).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(busy >= 0);
    QCOMPARE(::flock(busy, LOCK_EX | LOCK_NB), 0);

    ProfileDocument doc;
    doc.SetBytes("[A]\r\nX=new\r\n");
    QVERIFY(doc.Commit(target));
    ::close(busy);

    QCOMPARE(ReadFile(target), QByteArray("[A]\r\nX=new\r\n"));
    QStringList expected = others;
    expected << QStringLiteral("setting.ini") << stem + QStringLiteral("Dir123") << stem + QStringLiteral("Lnk123");
    expected.sort();
    QCOMPARE(QDir(dir.path()).entryList(all, QDir::Name), expected);
}

void TestProfileFile::redirectKeepsFileUntouched()
{
    WriteFile(m_path, "[A]\r\nX=1\r\n");
    ProfileDocument doc;
    doc.SetBytes(";head\r\n");
    {
        ProfileRedirect redirect(m_path, &doc);
        QVERIFY(ProfileWriteString(QStringLiteral("A"), QStringLiteral("X"), QStringLiteral("2"), m_path));
        QCOMPARE(ProfileGetInt(QStringLiteral("A"), QStringLiteral("X"), 0, m_path), 2);
    }
    QCOMPARE(doc.ToBytes(), QByteArray(";head\r\n[A]\r\nX=2\r\n"));
    QCOMPARE(ReadFile(m_path), QByteArray("[A]\r\nX=1\r\n"));
    QCOMPARE(ProfileGetInt(QStringLiteral("A"), QStringLiteral("X"), 0, m_path), 1);
}

void TestProfileFile::concurrentWritersLoseNothing()
{
    constexpr int kThreads = 6;
    constexpr int kKeys = 40;
    std::vector<QThread*> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.push_back(QThread::create([this, t] {
            for (int k = 0; k < kKeys; ++k)
                ProfileWriteString(QStringLiteral("S%1").arg(t), QStringLiteral("K%1").arg(k), QString::number(k),
                                   m_path);
        }));
        threads.back()->start();
    }
    for (QThread* th : threads) {
        QVERIFY(th->wait(60000));
        delete th;
    }
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kKeys; ++k)
            QCOMPARE(ProfileGetInt(QStringLiteral("S%1").arg(t), QStringLiteral("K%1").arg(k), -1, m_path), k);
}

QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
