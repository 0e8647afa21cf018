/*
 * Turns an address into coordinates with one HTTP GET to the map service's geocoding URL, answered
 * once through finished(). GeocodeAddress starts the request and a single-shot timer. OnReadyRead
 * collects the body up to kMaxAnswerBytes, OnTimeout aborts, and OnFinished sorts the result into
 * Found, NotFound or NoAnswer before Finish emits it. m_reply marks a request as running, and the
 * too-long and timed-out flags are set before any abort so that OnFinished can tell those aborts
 * from network errors.
 */
#include "map/Geocoder.h"

#include "app/VarnelApp.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <rapidjson/document.h>

#include <cmath>

namespace {

const char kLanguage[] = "en";

// The member `name` of `value` when `value` is an object holding it, else null.
const rapidjson::Value* Member(const rapidjson::Value* value, const char* name)
{
    if (!value || !value->IsObject())
        return nullptr;
    const auto it = value->FindMember(name);
    return it == value->MemberEnd() ? nullptr : &it->value;
}

bool ReadNumber(const rapidjson::Value* value, double limit, double& out)
{
    if (!value || !value->IsNumber())
        return false;
    const double v = value->GetDouble();
    // `limit` bounds both signs: with limit 90, -90 is accepted and 90.5 is refused.
    if (!std::isfinite(v) || std::fabs(v) > limit)
        return false;
    out = v;
    return true;
}

QString NoAnswerReason(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("host not found");
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("connection refused");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("connection closed");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("no answer");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("secure connection failed");
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return QStringLiteral("no network");
    default:
        // A code without its own phrase is reported by number, for example "network error 99".
        return CVarnelApp::FormatString("network error %d", int(error));
    }
}

}  // namespace

QByteArray UrlEncodeUtf8(const QString& text) { return QUrl::toPercentEncoding(text); }

bool ParseGeocodeAnswer(const QByteArray& body, double& lat, double& lng)
{
    // The outputs are zeroed first, so every false return leaves them at 0.
    lat = 0;
    lng = 0;
    QByteArray json = body;
    if (json.startsWith("\xEF\xBB\xBF"))
        json.remove(0, 3);
    // Read without recursion: the nesting of an answer costs heap, not the caller's stack.
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(json.constData(), size_t(json.size()));
    if (doc.HasParseError())
        return false;
    const rapidjson::Value* results = Member(&doc, "results");
    if (!results || !results->IsArray() || results->Empty())
        return false;
    const rapidjson::Value* location = Member(Member(&(*results)[0], "geometry"), "location");
    double la = 0;
    double ln = 0;
    if (!ReadNumber(Member(location, "lat"), 90.0, la) || !ReadNumber(Member(location, "lng"), 180.0, ln))
        return false;
    // The outputs are written only once both numbers have passed.
    lat = la;
    lng = ln;
    return true;
}

CKvGeocoder::CKvGeocoder(QObject* parent) : QObject(parent)
{
    m_net = new QNetworkAccessManager(this);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &CKvGeocoder::OnTimeout);
}

CKvGeocoder::~CKvGeocoder()
{
    if (m_reply) {
        // Disconnecting before abort keeps the abort's finished signal away from OnFinished, so no
        // report is emitted from a geocoder being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void CKvGeocoder::GeocodeAddress(const QString& address)
{
    if (m_reply) {
        // m_reply is cleared and the old reply disconnected before abort, so the dropped request
        // never reaches OnFinished and is never reported.
        QNetworkReply* old = m_reply;
        m_reply = nullptr;
        old->disconnect(this);
        old->abort();
        old->deleteLater();
    }
    m_timer->stop();
    m_body.clear();
    m_bTooLong = false;
    m_bTimedOut = false;

    const QUrl url = m_settings.GeocodeUrl(UrlEncodeUtf8(address), kLanguage);
    if (url.isEmpty()) {
        // The report is deferred to the event loop, so it arrives after GeocodeAddress returns,
        // just as a network answer would; IsBusy stays false meanwhile.
        QTimer::singleShot(0, this, [this] { emit finished(NoAnswer, 0, 0, QStringLiteral("no map service set")); });
        return;
    }
    QNetworkRequest request(url);
    // The answer is counted as it comes off the wire: no compressed answer that unpacks in the background.
    request.setRawHeader("Accept-Encoding", "identity");
    m_reply = m_net->get(request);
    // The reply holds at most one piece unread, so the transfer waits for the count below and stops with it.
    m_reply->setReadBufferSize(kReadPieceBytes);
    connect(m_reply, &QNetworkReply::readyRead, this, &CKvGeocoder::OnReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &CKvGeocoder::OnFinished);
    m_timer->start(m_nTimeoutMs);
}

void CKvGeocoder::OnReadyRead()
{
    if (!m_reply || m_bTooLong)
        return;
    // Reads at most one byte beyond the limit: with 102,000 bytes held, up to 401 more are read,
    // and reaching 102,401 marks the answer as too long.
    m_body += m_reply->read(kMaxAnswerBytes + 1 - m_body.size());
    if (m_body.size() > kMaxAnswerBytes) {
        // A longer answer is no answer of the service's kind: stop reading it.
        m_bTooLong = true;
        m_reply->abort();
    }
}

void CKvGeocoder::OnTimeout()
{
    if (!m_reply)
        return;
    // The flag is set before abort, so OnFinished reports a time limit and not the abort's network
    // error.
    m_bTimedOut = true;
    m_reply->abort();
}

void CKvGeocoder::OnFinished()
{
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    // Cleared first, so IsBusy is already false when finished is emitted and a second finished
    // signal returns early.
    m_reply = nullptr;
    m_timer->stop();
    reply->deleteLater();
    if (!m_bTooLong && !m_bTimedOut) {
        m_body += reply->read(kMaxAnswerBytes + 1 - m_body.size());
        m_bTooLong = m_body.size() > kMaxAnswerBytes;
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (m_bTimedOut) {
        // Rounds up to whole seconds: 10000 ms gives 10 s and 10500 ms gives 11 s.
        Finish(NoAnswer, 0, 0, CVarnelApp::FormatString("no answer within %d s", (m_nTimeoutMs + 999) / 1000));
        return;
    }
    // An answer that is too long or has a status other than 200 comes from the service, so it
    // counts as NotFound.
    if (m_bTooLong || (status.isValid() && status.toInt() != 200)) {
        Finish(NotFound, 0, 0, QString());
        return;
    }
    if (!status.isValid() || reply->error() != QNetworkReply::NoError) {
        Finish(NoAnswer, 0, 0, NoAnswerReason(reply->error()));
        return;
    }
    double lat = 0;
    double lng = 0;
    // A location of exactly 0/0 is taken as no result.
    if (!ParseGeocodeAnswer(m_body, lat, lng) || (lat == 0 && lng == 0)) {
        Finish(NotFound, 0, 0, QString());
        return;
    }
    Finish(Found, lat, lng, QString());
}

void CKvGeocoder::Finish(int outcome, double lat, double lng, const QString& reason)
{
    // The body is cleared before the emit, so a receiver that starts a new search at once begins
    // with an empty buffer.
    m_body.clear();
    emit finished(outcome, lat, lng, reason);
}
