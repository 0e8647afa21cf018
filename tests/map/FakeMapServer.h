#pragma once
// The map service as the tests and benches see it: a local server that answers the map script with the
// fake map API (calling back the function the query names) and geocoding requests with a set answer, and
// helpers to run script in a web page and wait for its result.

#include "LocalHttpServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTestEventLoop>
#include <QUrlQuery>
#include <QWebEnginePage>

#include <memory>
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
    // The event loop runs whole until the result comes (the browser's work takes many passes of it); the result
    // is shared with the callback, which may still come after the wait has given up.
    QTestEventLoop loop;
    const auto result = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, [result, waiting = QPointer<QTestEventLoop>(&loop)](const QVariant& v) {
        *result = v;
        if (waiting)
            waiting->exitLoop();
    });
    loop.enterLoopMSecs(timeoutMs);
    return result->value_or(QVariant());
}

// The texts of the page messages `messages` (a spy on a signal whose first argument is the text) has seen.
inline QStringList MessageTexts(const QSignalSpy& messages)
{
    QStringList texts;
    for (const QList<QVariant>& args : messages)
        texts << args.at(0).toString();
    return texts;
}

// Waits until `messages` has seen the page message `text`; false when it has not within `timeoutMs`.
inline bool WaitForMessage(QSignalSpy& messages, const QString& text, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!MessageTexts(messages).contains(text))
        if (deadline.hasExpired() || !messages.wait(int(deadline.remainingTime())))
            return false;
    return true;
}

// What the page has posted so far, with whatever the script calls made before this one make it post: the page
// posts a marker after them through its own channel, whose messages arrive in order, and the messages
// `messages` saw before the marker are returned ("no marker" and them when it did not arrive in time).
inline QStringList PostedSoFar(QWebEnginePage* page, QSignalSpy& messages)
{
    const QString marker = QStringLiteral("test marker");
    page->runJavaScript(QStringLiteral("kvMap.post('%1')").arg(marker));
    const bool arrived = WaitForMessage(messages, marker, 10000);
    const QStringList texts = MessageTexts(messages);
    return arrived ? texts.mid(0, texts.indexOf(marker)) : QStringList{QStringLiteral("no marker")} + texts;
}

// A click on the fake map at `lat`, `lng` (the map's own click event).
inline QString MapClick(double lat, double lng)
{
    return QStringLiteral("google.maps.event.trigger(kvMap.map, 'click', {latLng: new google.maps.LatLng(%1, %2)})")
        .arg(lat, 0, 'g', 17)
        .arg(lng, 0, 'g', 17);
}
