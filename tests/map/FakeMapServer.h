#pragma once
// The map service as the tests and benches see it: a local server that answers the map script with the
// fake map API (calling back the function the query names) and geocoding requests with a set answer, and
// helpers to run script in a web page and wait for its result.

#include "LocalHttpServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>
#include <QWebEnginePage>

#include <optional>

class FakeMapServer : public LocalHttpServer {
public:
    FakeMapServer()
    {
        QFile script(QStringLiteral(FAKE_MAPS_API));
        if (script.open(QIODevice::ReadOnly))
            m_script = script.readAll();
        SetHandler([this](const QByteArray& target) { return Answer(target); });
    }

    LocalHttpServer::Answer m_geocode{200, "application/json", "{\"results\":[]}", false};
    QByteArray m_script;
    // Set: the map script's request gets this answer in place of the fake map API.
    std::optional<LocalHttpServer::Answer> m_scriptAnswer;

private:
    LocalHttpServer::Answer Answer(const QByteArray& target)
    {
        if (target.startsWith("/maps/api/js?") && m_scriptAnswer)
            return *m_scriptAnswer;
        if (target.startsWith("/maps/api/js?")) {
            const QString callback = QUrlQuery(QString::fromLatin1(target.mid(target.indexOf('?') + 1)))
                                         .queryItemValue(QStringLiteral("callback"));
            QByteArray body = m_script;
            if (QRegularExpression(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.]*$")).match(callback).hasMatch())
                body += "\n" + callback.toLatin1() + "();\n";
            return {200, "text/javascript", body, false};
        }
        if (target.startsWith("/maps/api/geocode/json?"))
            return m_geocode;
        return {404, "text/plain", "not found", false};
    }
};

// Runs `script` in `page` and waits for its result (an invalid value after `timeoutMs`).
inline QVariant Eval(QWebEnginePage* page, const QString& script, int timeoutMs = 5000)
{
    bool done = false;
    QVariant result;
    page->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < timeoutMs)
        QTest::qWait(5);
    return result;
}

// A click on the fake map at `lat`, `lng` (the map's own click event).
inline QString MapClick(double lat, double lng)
{
    return QStringLiteral("google.maps.event.trigger(kvMap.map, 'click', {latLng: new google.maps.LatLng(%1, %2)})")
        .arg(lat, 0, 'g', 17)
        .arg(lng, 0, 'g', 17);
}
