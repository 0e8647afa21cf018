#pragma once
// Turns an address into a latitude and a longitude through the map service's geocoding endpoint. The
// request runs in the background with a time limit, so the window that asks stays responsive; the answer
// comes back once through finished().

#include "map/MapService.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;

class QTimer;

// `text` as UTF-8, every byte outside A-Z a-z 0-9 - . _ ~ written as "%XX" (upper-case hexadecimal), so
// that no character of the address can change the request ("A&B #1" stays one value).
QByteArray UrlEncodeUtf8(const QString& text);

// Reads the first result's location from a geocoding answer (a UTF-8 byte-order mark is skipped). True when
// the body is JSON whose "results" is a non-empty array and whose first element's geometry.location holds
// "lat" and "lng" as finite numbers in range; `lat` and `lng` are 0 otherwise.
bool ParseGeocodeAnswer(const QByteArray& body, double& lat, double& lng);

class CKvGeocoder : public QObject {
    Q_OBJECT
public:
    enum Outcome {
        Found,     // HTTP 200 and a location other than 0/0
        NotFound,  // the service answered, without a usable location
        NoAnswer,  // no answer: no connection, name not resolved, time limit, unusable settings
    };

    explicit CKvGeocoder(QObject* parent = nullptr);
    ~CKvGeocoder() override;

    // Asks for `address`. A request still running is dropped without a report.
    void GeocodeAddress(const QString& address);
    bool IsBusy() const { return m_reply != nullptr; }

    MapServiceSettings m_settings;
    int m_nTimeoutMs = 10000;
    static constexpr qint64 kMaxAnswerBytes = 102400;
    static constexpr qint64 kReadPieceBytes = 16384;

signals:
    // `reason` says, for NoAnswer, what went wrong in a few words (never the request's address or key).
    void finished(int outcome, double lat, double lng, const QString& reason);

private:
    void OnReadyRead();
    void OnFinished();
    void OnTimeout();
    void Finish(int outcome, double lat, double lng, const QString& reason);

    QNetworkAccessManager* m_net = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer* m_timer = nullptr;
    QByteArray m_body;
    bool m_bTooLong = false;
    bool m_bTimedOut = false;
};
