/*
 * Reads the map service's server and API key from section [MAP] of an ini file, and derives from
 * them the base address, the map script and geocoding addresses, a user-facing note of what is
 * missing, and texts with the key masked. Every derived address goes through ServerUrl, so an
 * unusable server gives an empty URL everywhere, and Problem names it.
 */
#include "map/MapService.h"

#include "app/VarnelApp.h"
#include "platform/ProfileFile.h"

#include <QHostAddress>

namespace {

const char kSection[] = "MAP";
const char kServerKey[] = "Server";
const char kApiKeyKey[] = "ApiKey";

bool IsLoopback(const QString& host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// An empty path stands for the application's per-user App.ini.
QString IniPath(const QString& appIni) { return appIni.isEmpty() ? theApp.m_strUserAppIni : appIni; }

}  // namespace

MapServiceSettings MapServiceSettings::Read(const QString& appIni)
{
    const QString path = IniPath(appIni);
    MapServiceSettings s;
    // A missing key reads as the empty default.
    s.server = platform::ProfileGetString(QLatin1String(kSection), QLatin1String(kServerKey), QString(), path, 512);
    s.apiKey = platform::ProfileGetString(QLatin1String(kSection), QLatin1String(kApiKeyKey), QString(), path, 512);
    return s;
}

QUrl MapServiceSettings::ServerUrl() const
{
    const QUrl url(server.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return QUrl();
    if (!url.path().isEmpty() && url.path() != QLatin1String("/"))
        return QUrl();
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && IsLoopback(url.host())))
        return QUrl();
    // A fresh URL keeps only scheme, host and port; when no port was given, port() is -1 and
    // setPort(-1) leaves it out.
    QUrl base;
    base.setScheme(scheme);
    base.setHost(url.host());
    base.setPort(url.port());
    return base;
}

QString MapServiceSettings::Problem(const QString& appIni) const
{
    QStringList missing;
    if (ServerUrl().isEmpty())
        missing << (server.trimmed().isEmpty() ? QStringLiteral("Server") : QStringLiteral("Server (https://host)"));
    if (apiKey.trimmed().isEmpty())
        missing << QStringLiteral("ApiKey");
    if (missing.isEmpty())
        return QString();
    QString text = theApp.GetLangText(
        QStringLiteral("MESSAGE"), QStringLiteral("MAPSETTINGS"),
        QStringLiteral("The map needs the map service's address and API key.\nSet %s in section [MAP] of\n%s"));
    // The first %s gets the joined names, e.g. "Server, ApiKey".
    text.replace(text.indexOf(QLatin1String("%s")), 2, missing.join(QStringLiteral(", ")));
    const int at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, IniPath(appIni));
    return text;
}

QUrl MapServiceSettings::ScriptUrl() const
{
    const QUrl base = ServerUrl();
    if (base.isEmpty())
        return QUrl();
    // Percent-encoding the key keeps characters such as & or = in it from splitting the query.
    const QByteArray query = "v=3&&callback=kvMap.start&key=" + QUrl::toPercentEncoding(apiKey.trimmed());
    return QUrl::fromEncoded(base.toEncoded() + "/maps/api/js?" + query, QUrl::StrictMode);
}

QUrl MapServiceSettings::GeocodeUrl(const QByteArray& encodedAddress, const char* language) const
{
    const QUrl base = ServerUrl();
    if (base.isEmpty())
        return QUrl();
    // The address and language go in as given; only the key is encoded here.
    const QByteArray query = "address=" + encodedAddress + "&language=" + QByteArray(language) +
                             "&key=" + QUrl::toPercentEncoding(apiKey.trimmed());
    return QUrl::fromEncoded(base.toEncoded() + "/maps/api/geocode/json?" + query, QUrl::StrictMode);
}

QString MapServiceSettings::Scrub(QString text) const
{
    const QString key = apiKey.trimmed();
    if (key.isEmpty())
        return text;
    text.replace(key, QStringLiteral("***"));
    // The encoded form is masked too, because a key inside a logged URL appears encoded.
    text.replace(QString::fromLatin1(QUrl::toPercentEncoding(key)), QStringLiteral("***"));
    return text;
}
