#pragma once
// The web map service the map dialog uses: its server and API key are settings of the tool, in section
// [MAP] of the per-user App.ini (keys Server and ApiKey). The server is a secure address
// ("https://host[:port]"); plain "http://" is taken only for this machine (tests), so the key never travels
// in the clear. Nothing of the service is built in.

#include <QString>
#include <QUrl>

struct MapServiceSettings {
    QString server;  // as set, e.g. "https://maps.example.com"
    QString apiKey;

    // Reads the settings from `appIni` (empty: the per-user App.ini).
    static MapServiceSettings Read(const QString& appIni = QString());

    // What is missing or wrong, in the user's words; empty when the map can be used.
    QString Problem(const QString& appIni = QString()) const;

    // "scheme://host[:port]" of a valid server, else an empty URL.
    QUrl ServerUrl() const;
    // The map script: /maps/api/js?v=3&&callback=kvMap.start&key=<key>.
    QUrl ScriptUrl() const;
    // The geocoding request for an address already encoded with UrlEncodeUtf8.
    QUrl GeocodeUrl(const QByteArray& encodedAddress, const char* language) const;

    // `text` with every occurrence of the API key (plain or encoded) replaced, for logs and shown texts.
    QString Scrub(QString text) const;
};
