// The address geocoder against a local server: what goes on the wire (the address fully percent-encoded,
// the key), how answers are read (status, byte-order mark, member types, size), and what happens when no
// answer comes. Also the map service's settings.

#include "LocalHttpServer.h"

#include "map/Geocoder.h"
#include "map/MapService.h"

#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

const char kKey[] = "TESTKEY";

struct Result {
    int outcome = -1;
    double lat = 0;
    double lng = 0;
    QString reason;
};

// Runs one request through `geocoder` and waits for its single report.
Result Ask(CKvGeocoder& geocoder, const QString& address, int waitMs = 5000)
{
    // The spy is made before GeocodeAddress so that the finished report this call leads to is
    // recorded.
    QSignalSpy spy(&geocoder, &CKvGeocoder::finished);
    geocoder.GeocodeAddress(address);
    Result r;
    // On a timeout the Result keeps outcome -1, so any comparison with a real outcome fails.
    if (!spy.wait(waitMs))
        return r;
    // Only the first report is taken; its arguments come in order outcome, latitude, longitude,
    // reason.
    const QList<QVariant> args = spy.takeFirst();
    r.outcome = args.at(0).toInt();
    r.lat = args.at(1).toDouble();
    r.lng = args.at(2).toDouble();
    r.reason = args.at(3).toString();
    return r;
}

// Builds a one-result answer with lat and lng pasted in as raw JSON text, so callers can pass
// strings, integers or numbers out of range; with "1.5" and "2.5" it is 76 bytes long.
QByteArray Answer(const char* lat, const char* lng)
{
    return QByteArray("{\"results\":[{\"geometry\":{\"location\":{\"lat\":") + lat + ",\"lng\":" + lng
           + "}}}],\"status\":\"OK\"}";
}

}  // namespace

// Each test function gets a fresh server and geocoder from init; a test shapes the server's reply
// by changing m_answer before asking.
class TestGeocoder : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void addressOnTheWire_data();
    void addressOnTheWire();
    void answers_data();
    void answers();
    void deepNestingOnASmallStack_data();
    void deepNestingOnASmallStack();
    void endlessAnswerIsCutOff_data();
    void endlessAnswerIsCutOff();
    void noAnswerWithinTheTimeLimit();
    void connectionRefused();
    void keyStaysOutOfReasons();
    void newRequestDropsTheRunningOne();
    void serverSetting_data();
    void serverSetting();
    void missingSettingsAreNamed();

private:
    LocalHttpServer* m_server = nullptr;
    // The server's handler captures this and returns m_answer for each request, so changes made
    // after init apply to the next request.
    LocalHttpServer::Answer m_answer;
    CKvGeocoder* m_geocoder = nullptr;
};

void TestGeocoder::init()
{
    // Default reply: status 200 with a point away from 0/0, so tests that leave it alone get
    // Found.
    m_answer = LocalHttpServer::Answer{200, "application/json; charset=UTF-8", Answer("37.5665", "126.978"), false};
    m_server = new LocalHttpServer([this](const QByteArray&) { return m_answer; }, this);
    QVERIFY(m_server->Listen());
    m_geocoder = new CKvGeocoder(this);
    // Points the geocoder at the local server with the test key; the settings take the server
    // first, then the key.
    m_geocoder->m_settings = MapServiceSettings{m_server->Base(), QString::fromLatin1(kKey)};
}

void TestGeocoder::cleanup()
{
    // Both objects also have the test object as parent; deleting them here gives the next test
    // function new ones.
    delete m_geocoder;
    delete m_server;
}

void TestGeocoder::addressOnTheWire_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("encoded");
    // clang-format off
    QTest::newRow("spaces") << "Main St 1" << QByteArray("Main%20St%201");
    // A literal plus must become %2B, so it is not read back as a space.
    QTest::newRow("plus") << "A+B" << QByteArray("A%2BB");
    QTest::newRow("query characters") << "A&B #1 50%" << QByteArray("A%26B%20%231%2050%25");
    QTest::newRow("Korean syllable") << QString(QChar(0xD55C)) << QByteArray("%ED%95%9C");
    // U+00E9 is the two UTF-8 bytes C3 A9, each percent-encoded, giving "%C3%A9".
    QTest::newRow("accented letter") << QString(QChar(0xE9)) << QByteArray("%C3%A9");
    QTest::newRow("unreserved kept") << "a-b_c.d~9" << QByteArray("a-b_c.d~9");
    QTest::newRow("equals and slash") << "x=1/2?" << QByteArray("x%3D1%2F2%3F");
    // clang-format on
}

void TestGeocoder::addressOnTheWire()
{
    QFETCH(QString, address);
    QFETCH(QByteArray, encoded);
    // Checks the encoder alone first, then that exactly these bytes reach the server, followed by
    // language=en and the key.
    QCOMPARE(UrlEncodeUtf8(address), encoded);
    const Result r = Ask(*m_geocoder, address);
    QCOMPARE(r.outcome, int(CKvGeocoder::Found));
    // Exactly one target: each Ask sends one request.
    QCOMPARE(m_server->m_targets,
             QList<QByteArray>{"/maps/api/geocode/json?address=" + encoded + "&language=en&key=" + kKey});
}

void TestGeocoder::answers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lng");
    // The enum values are stored as int to fit the int column.
    const int found = CKvGeocoder::Found;
    const int notFound = CKvGeocoder::NotFound;
    // clang-format off
    QTest::newRow("valid") << 200 << Answer("41.8781136", "-87.6297982") << found << 41.8781136 << -87.6297982;
    // Three byte-order-mark bytes before the JSON must not stop the reading.
    QTest::newRow("byte-order mark") << 200 << "\xEF\xBB\xBF" + Answer("1.5", "2.5") << found << 1.5 << 2.5;
    // A zero latitude alone is still Found; only a point at exactly 0/0 counts as NotFound.
    QTest::newRow("only longitude set") << 200 << Answer("0", "2.5") << found << 0.0 << 2.5;
    QTest::newRow("integers") << 200 << Answer("-33", "151") << found << -33.0 << 151.0;
    QTest::newRow("empty results") << 200 << QByteArray("{\"results\":[],\"status\":\"ZERO_RESULTS\"}") << notFound << 0.0 << 0.0;
    QTest::newRow("at 0/0") << 200 << Answer("0", "0.0") << notFound << 0.0 << 0.0;
    // Member types are checked: a latitude given as a JSON string is NotFound, not converted.
    QTest::newRow("latitude as text") << 200 << Answer("\"37.5\"", "126.9") << notFound << 0.0 << 0.0;
    QTest::newRow("results an object") << 200 << QByteArray("{\"results\":{\"geometry\":{}}}") << notFound << 0.0 << 0.0;
    QTest::newRow("geometry an array") << 200 << QByteArray("{\"results\":[{\"geometry\":[1,2]}]}") << notFound << 0.0 << 0.0;
    QTest::newRow("no location") << 200 << QByteArray("{\"results\":[{\"geometry\":{}}]}") << notFound << 0.0 << 0.0;
    QTest::newRow("answer an array") << 200 << QByteArray("[1,2,3]") << notFound << 0.0 << 0.0;
    QTest::newRow("latitude out of range") << 200 << Answer("91", "10") << notFound << 0.0 << 0.0;
    // 1e400 does not fit a double, so the answer is refused.
    QTest::newRow("longitude beyond double") << 200 << Answer("10", "1e400") << notFound << 0.0 << 0.0;
    QTest::newRow("malformed") << 200 << QByteArray("{\"results\":[{\"geometry\":") << notFound << 0.0 << 0.0;
    QTest::newRow("not JSON") << 200 << QByteArray("<html>error</html>") << notFound << 0.0 << 0.0;
    QTest::newRow("empty body") << 200 << QByteArray() << notFound << 0.0 << 0.0;
    // Trailing blanks keep the JSON valid, so only size decides: 76 + (limit − 100) bytes is under
    // the limit, while 76 + limit bytes (next row) is over it.
    QTest::newRow("just under 100 KB") << 200 << Answer("1.5", "2.5") + QByteArray(CKvGeocoder::kMaxAnswerBytes - 100, ' ') << found << 1.5 << 2.5;
    QTest::newRow("over 100 KB") << 200 << Answer("1.5", "2.5") + QByteArray(CKvGeocoder::kMaxAnswerBytes, ' ') << notFound << 0.0 << 0.0;
    // A non-200 status is NotFound even with a valid body.
    QTest::newRow("status 403") << 403 << Answer("1.5", "2.5") << notFound << 0.0 << 0.0;
    QTest::newRow("status 500") << 500 << QByteArray("{}") << notFound << 0.0 << 0.0;
    // clang-format on
}

void TestGeocoder::answers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, outcome);
    QFETCH(double, lat);
    QFETCH(double, lng);
    m_answer.status = status;
    m_answer.body = body;
    const Result r = Ask(*m_geocoder, QStringLiteral("Somewhere"));
    QCOMPARE(r.outcome, outcome);
    QCOMPARE(r.lat, lat);
    QCOMPARE(r.lng, lng);
    // Every row got an answer, so no reason is given; reasons belong to requests that got none.
    QVERIFY(r.reason.isEmpty());

    // The parser alone agrees for the answers with status 200.
    if (status == 200 && body.size() <= CKvGeocoder::kMaxAnswerBytes) {
        // Both start at -1 so the checks below prove the parser wrote them.
        double la = -1;
        double ln = -1;
        const bool parsed = ParseGeocodeAnswer(body, la, ln);
        // Found requires both a successful parse and a point other than 0/0.
        QCOMPARE(parsed && (la != 0 || ln != 0), outcome == CKvGeocoder::Found);
        // When parsing fails, the latitude is left at 0.
        QCOMPARE(la, parsed ? lat : 0.0);
    }
}

void TestGeocoder::deepNestingOnASmallStack_data()
{
    QTest::addColumn<QByteArray>("body");
    // n is the limit itself, so each body is as large as an accepted answer can be.
    const int n = int(CKvGeocoder::kMaxAnswerBytes);
    // clang-format off
    QTest::newRow("opening brackets") << QByteArray(n, '[');
    // Each "{\"a\":" is 5 bytes, so n / 5 copies fill the limit.
    QTest::newRow("opening objects") << QByteArray("{\"a\":").repeated(n / 5);
    QTest::newRow("closed brackets") << QByteArray(n / 2, '[') + QByteArray(n / 2, ']');
    // The wrapper adds 14 bytes and 40 brackets are taken off, so the body stays 26 bytes under n.
    QTest::newRow("deep inside the results") << "{\"results\":[" + QByteArray(n / 2 - 20, '[') + QByteArray(n / 2 - 20, ']') + "]}";
    // clang-format on
}

void TestGeocoder::deepNestingOnASmallStack()
{
    // An answer of the full size, nested as deep as it can be, is read on a thread with a small stack.
    QFETCH(QByteArray, body);
    // parsed starts true so that the check proves the thread set it false.
    bool parsed = true;
    double lat = -1;
    double lng = -1;
    QThread* thread = QThread::create([&] { parsed = ParseGeocodeAnswer(body, lat, lng); });
    // With as many nesting levels as the size limit allows, a parser that used stack for each
    // level would overflow 256 KiB.
    thread->setStackSize(256 * 1024);
    thread->start();
    // The 30-second wait bounds a parse that never ends; a false return fails the test.
    QVERIFY(thread->wait(30000));
    delete thread;
    QVERIFY(!parsed);
    QCOMPARE(lat, 0.0);
    QCOMPARE(lng, 0.0);
}

void TestGeocoder::endlessAnswerIsCutOff_data()
{
    QTest::addColumn<QByteArray>("headers");
    // clang-format off
    QTest::newRow("plain") << QByteArray();
    QTest::newRow("chunked") << QByteArray("Transfer-Encoding: chunked\r\n");
    QTest::newRow("compressed, not asked for") << QByteArray("Content-Encoding: gzip\r\n");
    // clang-format on
}

void TestGeocoder::endlessAnswerIsCutOff()
{
    // An answer that never ends, sent as fast as the tool takes it: "No results" as soon as it passes the
    // size limit (long before the time limit), and the server sees the connection closed.
    QFETCH(QByteArray, headers);
    m_answer.endless = true;
    m_answer.headers = headers;
    // The body opens a results array that never closes, so no part of the stream parses.
    m_answer.body = QByteArray("{\"results\":[") + QByteArray(16384, ' ');
    // The time limit is raised to 60 s, so the NotFound here comes from the size limit; a timeout
    // would give NoAnswer.
    m_geocoder->m_nTimeoutMs = 60000;
    const Result r = Ask(*m_geocoder, QStringLiteral("Anywhere"));
    QCOMPARE(r.outcome, int(CKvGeocoder::NotFound));
    QVERIFY(r.reason.isEmpty());
    QVERIFY(!m_geocoder->IsBusy());
    // The server learns of the close asynchronously, hence the retrying compare.
    QTRY_COMPARE(m_server->m_endlessClosed.load(), 1);
}

void TestGeocoder::noAnswerWithinTheTimeLimit()
{
    // A default-constructed geocoder shows the default time limit of 10000 ms.
    QCOMPARE(CKvGeocoder().m_nTimeoutMs, 10000);
    m_answer.silent = true;
    m_geocoder->m_nTimeoutMs = 300;
    QElapsedTimer clock;
    clock.start();
    const Result r = Ask(*m_geocoder, QStringLiteral("Nowhere"));
    QCOMPARE(r.outcome, int(CKvGeocoder::NoAnswer));
    // The 250 ms floor, against a 300 ms limit, leaves slack for timer granularity.
    QVERIFY(clock.elapsed() >= 250);
    QVERIFY(r.reason.startsWith(QStringLiteral("no answer within")));
    QVERIFY(!m_geocoder->IsBusy());
}

void TestGeocoder::connectionRefused()
{
    // The port is read before Close so the URL names a port where nothing listens any more.
    const quint16 port = m_server->Port();
    m_server->Close();
    m_geocoder->m_settings.server = QStringLiteral("http://127.0.0.1:%1").arg(port);
    const Result r = Ask(*m_geocoder, QStringLiteral("Main St 1"));
    QCOMPARE(r.outcome, int(CKvGeocoder::NoAnswer));
    QCOMPARE(r.reason, QStringLiteral("connection refused"));
}

void TestGeocoder::keyStaysOutOfReasons()
{
    // A key with characters that would change the query is encoded, and appears in no reason.
    const QString key = QStringLiteral("K&Y=1 2");
    m_geocoder->m_settings.apiKey = key;
    QCOMPARE(Ask(*m_geocoder, QStringLiteral("A")).outcome, int(CKvGeocoder::Found));
    // & becomes %26, = becomes %3D and a blank becomes %20.
    QVERIFY(m_server->m_targets.value(0).endsWith("&key=K%26Y%3D1%202"));

    m_server->Close();
    m_geocoder->m_settings.server = QStringLiteral("http://localhost:%1").arg(m_server->Port());
    const Result r = Ask(*m_geocoder, QStringLiteral("A"));
    QCOMPARE(r.outcome, int(CKvGeocoder::NoAnswer));
    QVERIFY(!r.reason.contains(QStringLiteral("K&Y")));
    QVERIFY(!r.reason.contains(QStringLiteral("K%26Y")));
    // Scrub replaces both the encoded and the plain form of the key with ***.
    QCOMPARE(m_geocoder->m_settings.Scrub(QStringLiteral("GET /x?key=K%26Y%3D1%202 (K&Y=1 2)")),
             QStringLiteral("GET /x?key=*** (***)"));
}

void TestGeocoder::newRequestDropsTheRunningOne()
{
    int calls = 0;
    // The first request gets no answer; every later one gets m_answer.
    m_server->SetHandler([&calls, this](const QByteArray&) {
        LocalHttpServer::Answer a = m_answer;
        a.silent = ++calls == 1;
        return a;
    });
    QSignalSpy spy(m_geocoder, &CKvGeocoder::finished);
    m_geocoder->GeocodeAddress(QStringLiteral("first"));
    // Waiting until the server has the first request makes the second one replace a running
    // request.
    QTRY_COMPARE(m_server->m_targets.size(), 1);
    // The QPointer becomes null once the first reply object is destroyed.
    const QPointer<QNetworkReply> first = m_geocoder->findChild<QNetworkReply*>();
    QVERIFY(first);
    m_geocoder->GeocodeAddress(QStringLiteral("second"));
    QVERIFY(spy.wait(5000));
    // The first request is gone: nothing of it can report any more.
    QTRY_VERIFY(first.isNull());
    QVERIFY(!m_geocoder->IsBusy());
    // Only the second request reports; the dropped one emits nothing.
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), int(CKvGeocoder::Found));
}

void TestGeocoder::serverSetting_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("script");
    // clang-format off
    QTest::newRow("secure host") << "https://maps.example.com" << "https://maps.example.com/maps/api/js?v=3&&callback=kvMap.start&key=K";
    QTest::newRow("secure host, port, slash") << " https://maps.example.com:8443/ " << "https://maps.example.com:8443/maps/api/js?v=3&&callback=kvMap.start&key=K";
    QTest::newRow("this machine in clear") << "http://127.0.0.1:8080" << "http://127.0.0.1:8080/maps/api/js?v=3&&callback=kvMap.start&key=K";
    QTest::newRow("localhost in clear") << "http://localhost" << "http://localhost/maps/api/js?v=3&&callback=kvMap.start&key=K";
    QTest::newRow("remote host in clear") << "http://maps.example.com" << "";
    QTest::newRow("host name only") << "maps.example.com" << "";
    QTest::newRow("with a path") << "https://maps.example.com/other" << "";
    QTest::newRow("with user") << "https://me@maps.example.com" << "";
    QTest::newRow("with a query") << "https://maps.example.com?x=1" << "";
    QTest::newRow("other scheme") << "ftp://maps.example.com" << "";
    QTest::newRow("empty") << "" << "";
    // clang-format on
}

void TestGeocoder::serverSetting()
{
    QFETCH(QString, server);
    QFETCH(QString, script);
    const MapServiceSettings s{server, QStringLiteral("K")};
    QCOMPARE(QString::fromLatin1(s.ScriptUrl().toEncoded()), script);
    // Problem is empty exactly when a script URL could be made.
    QCOMPARE(s.Problem(QStringLiteral("/x/App.ini")).isEmpty(), !script.isEmpty());
}

void TestGeocoder::missingSettingsAreNamed()
{
    const QString text = MapServiceSettings{QString(), QString()}.Problem(QStringLiteral("/home/u/App.ini"));
    QCOMPARE(text, QStringLiteral("The map needs the map service's address and API key.\nSet Server, ApiKey in "
                                  "section [MAP] of\n/home/u/App.ini"));
    const MapServiceSettings noKey{QStringLiteral("https://h"), QString()};
    // With only the key missing, the text names ApiKey alone.
    QVERIFY(noKey.Problem(QStringLiteral("/a")).contains(QStringLiteral("Set ApiKey in")));
    // No server set: no request leaves, the answer says so.
    CKvGeocoder geocoder;
    const Result r = Ask(geocoder, QStringLiteral("A"));
    QCOMPARE(r.outcome, int(CKvGeocoder::NoAnswer));
    // The server from init is still listening, yet it received nothing.
    QVERIFY(m_server->m_targets.isEmpty());
}

// Runs the tests with a non-GUI application object.
QTEST_GUILESS_MAIN(TestGeocoder)
#include "tst_geocoder.moc"
