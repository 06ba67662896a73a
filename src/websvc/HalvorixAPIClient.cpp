/*
 * Fetches the account's configuration from the API and applies it. makeRequest() throttles by the
 * time of the last check and reads the stored credentials, and getConfiguration() posts them as a
 * form. A ReplyHandler answers with success or failure, and each failure retries until
 * MAXIMUM_ATTEMPTS. A JSON object reply leads to two steps. Its logo entry starts a download with
 * its own attempt counter, and without one the saved logo is removed. Its ips entries are merged
 * into the dedicated-IP server sites kept in Settings. A downloaded logo is checked as an image
 * and by size, then written in place of the old one, and logoImageRefreshed() follows.
 */
#include "websvc/HalvorixAPIClient.h"

#include "catalogue/CountryCode.h"
#include "catalogue/HalvorixServerSite.h"
#include "catalogue/ServerSitePortFilter.h"
#include "catalogue/ServerSiteProtocolFilter.h"
#include "core/ReplyHandler.h"
#include "prefs/Settings.h"
#include "websvc/CredentialsStore.h"
#include "websvc/WebsvcLogging.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>

// Name of the saved logo in the Qt data location.
const QString HalvorixAPIClient::LOGO_FILENAME = QStringLiteral("WhiteLabelLogo.png");
// Raw header names carrying the program's name and version on the configuration request.
const QByteArray HalvorixAPIClient::PROGRAM_NAME = "X-PROGRAM-NAME";
const QByteArray HalvorixAPIClient::PROGRAM_VERSION = "X-PROGRAM-VERSION";
const QString HalvorixAPIClient::ERROR_KEY = QStringLiteral("error");
const QString HalvorixAPIClient::LOGO_KEY = QStringLiteral("logo");
// The reply's ips array and the fields of each entry; the type values "dedicated" and
// "portforward" choose a fixed country code.
const QString HalvorixAPIClient::IPS_KEY = QStringLiteral("ips");
const QString HalvorixAPIClient::IPS_KEY_DEDICATED = QStringLiteral("Dedicated");
const QString HalvorixAPIClient::IPS_KEY_PORT = QStringLiteral("port");
const QString HalvorixAPIClient::IPS_KEY_PORTS = QStringLiteral("ports");
const QString HalvorixAPIClient::IPS_KEY_PROTOCOL = QStringLiteral("protocol");
const QString HalvorixAPIClient::IPS_KEY_SERVER = QStringLiteral("server");
const QString HalvorixAPIClient::IPS_KEY_TYPE = QStringLiteral("type");
const QString HalvorixAPIClient::IPS_KEY_TYPE_DEDICATED = QStringLiteral("dedicated");
const QString HalvorixAPIClient::IPS_KEY_TYPE_PORTFORWARD = QStringLiteral("portforward");

namespace {

// Part of the key text the account API checks each request against.
const QByteArray KEY_CONSTANT = "Tarvik";

// Lowercase hexadecimal MD5: always 32 characters, whatever the input's length.
QByteArray md5Hex(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

// The two known types map to their fixed country codes; for any other type, the dedicated text
// itself is looked up as an ISO code.
QString countryCodeForType(const QString &type, const QString &dedicatedAddress)
{
    if (type == HalvorixAPIClient::IPS_KEY_TYPE_DEDICATED)
        return CountryCode::DedicatedIpCountryCode.getIso3Code();
    if (type == HalvorixAPIClient::IPS_KEY_TYPE_PORTFORWARD)
        return CountryCode::PortForwardIpCountryCode.getIso3Code();
    return CountryCode::findByIsoCode(dedicatedAddress).getIso3Code();
}

// A decimal text as the API sends it, or a plain JSON number; 0 otherwise.
int portOf(const QJsonValue &value)
{
    // QJsonValue::toInt gives the default -1 for a number that is not whole, such as 80.5, and the
    // range check then skips that entry.
    if (value.isDouble())
        return value.toInt(-1);
    // A string such as "443" gives 443; text that is not a number, or a value that is neither
    // number nor string, gives 0.
    return value.toString().toInt();
}

} // namespace

HalvorixAPIClient::HalvorixAPIClient(QNetworkAccessManager *manager, const QString &url, const QString &programName,
                                     const QString &programVersion, QObject *parent)
    : QObject(parent)
    , m_url(url)
    , m_manager(manager)
    , m_programName(programName)
    , m_programVersion(programVersion)
{
}

// The password field is the MD5 hex of the password, and the key is the MD5 hex of the raw UTF-8
// name, the constant and that digest. For the name "a&b", the key hashes "a&b" itself while the
// form sends "a%26b".
QByteArray HalvorixAPIClient::configurationRequestBody(const QString &username, const QString &password)
{
    const QByteArray user = username.toUtf8();
    const QByteArray passwordDigest = md5Hex(password.toUtf8());
    const QByteArray key = md5Hex(user + KEY_CONSTANT + passwordDigest);
    // A name holding "&", "=" or "+" must not break the form.
    return "username=" + QUrl::toPercentEncoding(username) + "&password=" + passwordDigest + "&key=" + key;
}

void HalvorixAPIClient::makeRequest()
{
    Settings settings;
    const qint64 sinceLast = settings.lastHalvorixAPIClientRequest().msecsTo(QDateTime::currentDateTimeUtc());
    // A check within the minimum interval of the last one sends nothing. The time is stored only
    // once a JSON object answered, so failed downloads do not hold back the next check.
    if (sinceLast <= MINIMUM_INTERVAL_BETWEEN_REQUESTS) {
        qCDebug(lcWebsvc) << "HalvorixAPIClient configuration checked recently.";
        return;
    }
    // Read once here; every retry of this check posts these same credentials.
    m_username = CredentialsStore::getUsername();
    m_password = CredentialsStore::getPassword();
    if (m_username.isEmpty()) {
        qCDebug(lcWebsvc) << "HalvorixAPIClient: no credentials to send";
        return;
    }
    // The counter is the number of the request in flight and also picks its timeout through
    // attemptTimeout.
    m_configAttempt = 1;
    getConfiguration();
}

void HalvorixAPIClient::getConfiguration()
{
    qCDebug(lcWebsvc) << "HalvorixAPIClient/GetConfiguration";
    QNetworkRequest request {QUrl(m_url)};
    request.setRawHeader(PROGRAM_NAME, m_programName.toUtf8());
    request.setRawHeader(PROGRAM_VERSION, m_programVersion.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // The reply's size is capped at MAXIMUM_CONFIGURATION_RESPONSE_SIZE, and the timeout grows
    // with the attempt number as attemptTimeout gives it.
    auto *handler = new ReplyHandler(m_manager->post(request, configurationRequestBody(m_username, m_password)),
                                     QStringLiteral("HalvorixAPIClient/CheckConfiguration"),
                                     attemptTimeout(m_configAttempt), MAXIMUM_CONFIGURATION_RESPONSE_SIZE);
    connect(handler, &ReplyHandler::failure, this, &HalvorixAPIClient::onConfigurationFailure);
    connect(handler, &ReplyHandler::success, this, &HalvorixAPIClient::parseConfigurationResponse);
}

void HalvorixAPIClient::onConfigurationFailure()
{
    qCDebug(lcWebsvc) << "HalvorixAPIClient: configuration download failed";
    ++m_configAttempt;
    // The count is raised before the test, so MAXIMUM_ATTEMPTS requests go out in all and the last
    // failure's increment passes the limit.
    if (m_configAttempt > MAXIMUM_ATTEMPTS) {
        qCDebug(lcWebsvc) << "HalvorixAPIClient: giving up after" << MAXIMUM_ATTEMPTS << "attempts";
        return;
    }
    getConfiguration();
}

void HalvorixAPIClient::parseConfigurationResponse(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // A proxy's or portal's page is no answer: it must not remove the logo.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCDebug(lcWebsvc) << "HalvorixAPIClient: reply is not a JSON object:" << error.errorString();
        return;
    }
    // Stored even when the object holds an error, so an error answer also counts as a check for
    // the throttle.
    Settings().setLastHalvorixAPIClientRequest(QDateTime::currentDateTimeUtc());
    QJsonObject reply = document.object();
    qCDebug(lcWebsvc) << "HalvorixAPIReplyHandler parsing response "
                      << QString::fromUtf8(document.toJson(QJsonDocument::Compact));
    // An error answer touches neither the logo nor the server sites.
    if (reply.contains(ERROR_KEY)) {
        qCDebug(lcWebsvc) << "HalvorixAPIClient error getting the configuration from the server: "
                          << reply.value(ERROR_KEY).toString();
        return;
    }
    // The logo download only starts here and completes later, while the server sites are merged at
    // once.
    parseJsonForLogo(reply);
    parseJsonForIps(reply);
}

QFileInfo HalvorixAPIClient::getWhiteLabelLogoFileInfo() const
{
    // The logo lives at a fixed name in the Qt data location, and every read, write and removal
    // goes through this path.
    return QFileInfo(Settings().qtDataLocation().absolutePath() + QLatin1Char('/') + LOGO_FILENAME);
}

void HalvorixAPIClient::parseJsonForLogo(QJsonObject &reply)
{
    if (reply.contains(LOGO_KEY)) {
        // A logo entry starts a download; the old file stays until a new image replaces it.
        m_logoUrl = reply.value(LOGO_KEY).toString();
        m_logoAttempt = 1;
        downloadWhiteLabelLogo();
        return;
    }
    const QFileInfo logo = getWhiteLabelLogoFileInfo();
    // Without a logo entry, the saved logo is removed; a failed removal is only logged.
    if (logo.exists() && !QFile::remove(logo.absoluteFilePath()))
        qCDebug(lcWebsvc) << "Error: old logo in " << logo.absoluteFilePath() << " could not be removed.";
}

void HalvorixAPIClient::downloadWhiteLabelLogo()
{
    qCDebug(lcWebsvc) << "HalvorixAPIClient/DownloadWhiteLabelLogo";
    // A plain GET without the program headers of the configuration request, capped at
    // MAXIMUM_WHITELOGO_SIZE bytes.
    auto *handler = new ReplyHandler(m_manager->get(QNetworkRequest(QUrl(m_logoUrl))),
                                     QStringLiteral("HalvorixAPIClient/DownloadWhiteLabelLogo"),
                                     attemptTimeout(m_logoAttempt), MAXIMUM_WHITELOGO_SIZE);
    connect(handler, &ReplyHandler::failure, this, &HalvorixAPIClient::onWhiteLabelLogoFailure);
    connect(handler, &ReplyHandler::success, this, &HalvorixAPIClient::saveWhiteLabelLogo);
}

void HalvorixAPIClient::onWhiteLabelLogoFailure()
{
    qCDebug(lcWebsvc) << "HalvorixAPIClient: configuration download failed";
    ++m_logoAttempt;
    // Same counting as the configuration's retries: MAXIMUM_ATTEMPTS downloads at most.
    if (m_logoAttempt > MAXIMUM_ATTEMPTS) {
        qCDebug(lcWebsvc) << "HalvorixAPIClient: giving up the logo after" << MAXIMUM_ATTEMPTS << "attempts";
        return;
    }
    downloadWhiteLabelLogo();
}

void HalvorixAPIClient::saveWhiteLabelLogo(const QByteArray &data)
{
    // Reset so that a later logo download starts counting from 1.
    m_logoAttempt = 1;
    // Judge the downloaded image itself, not whatever lies on disk.
    const QImage image = QImage::fromData(data);
    if (image.isNull()) {
        qCDebug(lcWebsvc) << "HalvorixAPIClient Warning: the downloaded logo is not an image";
        return;
    }
    // An image over the size limits is dropped, and the old logo stays.
    if (!securityCheckPixmapSize(image))
        return;
    const QFileInfo logo = getWhiteLabelLogoFileInfo();
    // Written aside and renamed, so that a failed write keeps the old logo.
    QSaveFile file(logo.absoluteFilePath());
    // If opening, the full write or the commit fails, QSaveFile leaves the existing file as it
    // was.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        qCDebug(lcWebsvc) << "Warning: logo file was not writeable. New logo could not be saved";
        return;
    }
    qCDebug(lcWebsvc) << "Logo image saved in " << logo.absoluteFilePath();
    // Emitted only after the new file is committed, so listeners always read a complete image.
    emit logoImageRefreshed();
}

bool HalvorixAPIClient::securityCheckPixmapSize(const QImage &image) const
{
    // The comparison is strict, so an image exactly at the maximum width and height passes.
    if (image.width() > MAXIMUM_WHITELOGO_PIXMAP_SIZE_WIDTH || image.height() > MAXIMUM_WHITELOGO_PIXMAP_SIZE_HEIGTH) {
        qCDebug(lcWebsvc) << "HalvorixAPIClient Warning: pixmap is unusually big: " << image.width() << "*"
                          << image.height() << " pixels "
                          << " while the maximum size is " << MAXIMUM_WHITELOGO_PIXMAP_SIZE_WIDTH << "*"
                          << MAXIMUM_WHITELOGO_PIXMAP_SIZE_HEIGTH;
        return false;
    }
    qCDebug(lcWebsvc) << "HalvorixAPIClient pixmap size: " << image.height() << "*" << image.width() << " pixels";
    return true;
}

void HalvorixAPIClient::parseJsonForIps(QJsonObject &reply)
{
    // A missing or empty ips array changes nothing, and stored sites are never removed here.
    const QJsonArray entries = reply.value(IPS_KEY).toArray();
    if (entries.isEmpty())
        return;
    Settings settings;
    // Entries are merged into the stored list rather than replacing it.
    QList<HalvorixServerSite> list = settings.serverSitesWithDedicatedIp();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        qCDebug(lcWebsvc) << "DedicatedIP found: "
                          << QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact));
        const QString dedicatedText = entry.value(IPS_KEY_DEDICATED).toString();
        const QHostAddress dedicatedAddress(dedicatedText);
        const int port = portOf(entry.value(IPS_KEY_PORT));
        const QString protocol = entry.value(IPS_KEY_PROTOCOL).toString();
        const QHostAddress serverAddress(entry.value(IPS_KEY_SERVER).toString());
        const QString type = entry.value(IPS_KEY_TYPE).toString();
        // An entry with an address that does not parse as dedicated or server, or with a port
        // outside 0 to 65535, is skipped; the others are still applied.
        if (dedicatedAddress.isNull()) {
            qCDebug(lcWebsvc) << "Warning, dedicated server with null dedicated ip found";
            continue;
        }
        if (serverAddress.isNull()) {
            qCDebug(lcWebsvc) << "Warning, dedicated server with null server ip found";
            continue;
        }
        // The port filter refuses such a port by throwing, which no slot may do.
        if (port < 0 || port > 65535) {
            qCDebug(lcWebsvc) << "Warning, dedicated server with invalid port found";
            continue;
        }
        const ServerSiteProtocolFilter protocolFilter(protocol);
        const ServerSitePortFilter portFilter(port);
        // A stored site matches when its dedicated IP equals the entry's server address.
        auto existing = std::find_if(list.begin(), list.end(), [&serverAddress](const HalvorixServerSite &site) {
            return site.getDedicatedIp() == serverAddress;
        });
        if (existing != list.end()) {
            qCDebug(lcWebsvc)
                << "DedicatedIP already present in the list - port, protocol and dedicatedip will be refreshed";
            *existing =
                HalvorixServerSite::dedicatedServerSite(existing->getCountryCode(), existing->getCity(), serverAddress,
                                                        QDir(QString()), protocolFilter, portFilter);
        } else {
            // A new site takes the dedicated text as its city and gets its country code from the
            // type.
            list.append(HalvorixServerSite::dedicatedServerSite(countryCodeForType(type, dedicatedText), dedicatedText,
                                                                serverAddress, QDir(QString()), protocolFilter,
                                                                portFilter));
        }
    }
    // Saved once, after every entry is merged.
    settings.setServerSitesWithDedicatedIp(list);
}
