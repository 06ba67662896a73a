/*
 * Updates the catalogue in two steps. checkForUpdate fetches config.txt and parses it with
 * ConfigTxt. When no valid configuration is installed or the version is newer, it downloads the
 * zip into memory. ConfigZipInstall then installs it against the announced md5 sum and version,
 * and newConfigWasDownloaded follows on success. Only one request or install runs at a time:
 * isBusy checks m_inProgress, m_install and an awaited built-in install.
 */
#include "catalogue/WebConfigSource.h"

#include "BuildConfig.h"
#include "catalogue/BuiltInCatalogueInstall.h"
#include "catalogue/CanNotParseConfigTxtException.h"
#include "catalogue/CatalogueLogging.h"
#include "catalogue/ConfigTxt.h"
#include "catalogue/ConfigZip.h"
#include "catalogue/ConfigZipInstall.h"
#include "catalogue/HalvorixConfig.h"
#include "core/ReplyHandler.h"
#include "prefs/PreferenceStore.h"

#include <QDateTime>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>

WebConfigSource::WebConfigSource(QNetworkAccessManager *manager, const QString &clientIdentifier, const SemVer &version,
                                 const QString &configTxtAddress, const QString &credentials, FileSyncer &syncer,
                                 QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_clientIdentifier(clientIdentifier)
    , m_version(version)
    , m_configTxtAddress(configTxtAddress)
    , m_credentials(credentials)
    , m_syncer(syncer)
{
}

QString WebConfigSource::defaultConfigTxtAddress()
{
    // The host comes from BuildConfig; only the path is fixed here.
    return QStringLiteral("https://%1/Config/default.txt").arg(QString::fromUtf8(BuildConfig::updateHost));
}

ReplyHandler *WebConfigSource::send(const QUrl &url, const QString &userAgent, const QString &label, qint64 maxBytes)
{
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", userAgent.toUtf8());
    // A null credential string sends no header. An empty but non-null one still sends a header.
    if (!m_credentials.isNull())
        request.setRawHeader("Authorization", "Basic " + m_credentials.toLocal8Bit().toBase64());
    QNetworkReply *reply = m_manager->get(request);
    // The error text is stored on every finish, successful ones too; failed() appends it to its
    // message.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { m_lastError = reply->errorString(); });
    // m_inProgress keeps isBusy true until a success or failure handler clears it.
    m_inProgress = new ReplyHandler(reply, label, m_inactivityTimeoutMs, maxBytes);
    return m_inProgress;
}

void WebConfigSource::checkForUpdate()
{
    qCDebug(lcCatalogue) << "WebConfigSource/CheckForUpdate";
    if (isBusy()) {
        qCDebug(lcCatalogue) << "WebConfigSource/CheckForUpdate: A download is already in progress, aborting!";
        return;
    }
    // Cleared so that a zip request can never use an md5 sum or version from an earlier check.
    m_announcedVersion = 0;
    m_announcedMd5sum = QString();
    const QString userAgent =
        QStringLiteral("%1/%2 (%3)").arg(m_clientIdentifier, m_version.toString(), QStringLiteral("MacOSX"));
    ReplyHandler *handler = send(QUrl(m_configTxtAddress, QUrl::TolerantMode), userAgent,
                                 QStringLiteral("WebConfigSource/config.txt"), MAX_CONFIG_TXT_BYTES);
    connect(handler, &ReplyHandler::success, this, &WebConfigSource::handleConfigTxtReply);
    connect(handler, &ReplyHandler::failure, this,
            [this] { failed(QStringLiteral("WebConfigSource/HandleConfigTxtReply: Can not download config.txt: ")); });
}

void WebConfigSource::failed(const QString &what)
{
    m_inProgress = nullptr;
    qCDebug(lcCatalogue).noquote() << what + m_lastError;
}

void WebConfigSource::handleConfigTxtReply(const QByteArray &received)
{
    qCDebug(lcCatalogue) << "WebConfigSource/HandleConfigTxtReply";
    // Cleared before downloadToMemory, which would otherwise see a request in progress and refuse.
    m_inProgress = nullptr;
    const QByteArray body = received.trimmed();
    qCDebug(lcCatalogue) << "WebConfigSource/HandleConfigTxtReply:" << body;
    try {
        ConfigTxt configTxt(body);
        // A parse failure throws before anything is recorded. The last-check time is then not
        // written, and the credentials are kept.
        configTxt.execute();
        m_announcedMd5sum = configTxt.getMd5sum();
        m_announcedVersion = configTxt.getVersion();
        // A valid, current configuration skips the zip, but the check time is still recorded.
        if (!HalvorixConfig::hasValidConfig() || configTxt.isNewVersion())
            downloadToMemory(configTxt.getUrlOfConfigZip());
        // Written behind: the event loop waits for no disk.
        PreferenceStore().setValue(QStringLiteral("config/last-check"),
                                   QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
        // Cleared only after the zip request was built, so that request still carries the
        // credentials. Later checks send none.
        m_credentials = QString();
    } catch (const CanNotParseConfigTxtException &) {
        qCDebug(lcCatalogue) << "WebConfigSource/HandleConfigTxtReply: CanNotParseConfigTxtException";
    }
}

void WebConfigSource::downloadToMemory(const QUrl &address)
{
    qCDebug(lcCatalogue) << "WebConfigSource/DownloadToMemory";
    if (isBusy()) {
        qCDebug(lcCatalogue) << "WebConfigSource/DownloadToMemory: A download is already in progress, aborting!";
        return;
    }
    QUrl url(address);
    // Whatever scheme the announced address has, the zip is fetched over https.
    url.setScheme(QStringLiteral("https"));
    // The zip request's user agent is the bare client identifier.
    ReplyHandler *handler = send(url, QStringLiteral("%1").arg(m_clientIdentifier),
                                 QStringLiteral("WebConfigSource/config.zip"), MAX_CONFIG_ZIP_BYTES);
    connect(handler, &ReplyHandler::success, this, &WebConfigSource::handleConfigZipReply);
    connect(handler, &ReplyHandler::failure, this, [this] {
        failed(QStringLiteral("WebConfigSource/HandleConfigZipReply: Error while downloading config.zip: "));
    });
}

bool WebConfigSource::isBusy() const
{
    // An install still running would be made again from an announcement
    // that finds its version not yet recorded.
    return m_inProgress || m_install || (m_builtIn && m_builtIn->isRunning());
}

void WebConfigSource::waitFor(const BuiltInCatalogueInstall &builtIn)
{
    m_builtIn = &builtIn;
}

void WebConfigSource::handleConfigZipReply(const QByteArray &body)
{
    qCDebug(lcCatalogue) << "WebConfigSource/HandleConfigZipReply";
    m_inProgress = nullptr;
    // The zip is checked against the values announced by the config.txt just parsed.
    m_install =
        new ConfigZipInstall(std::make_unique<ConfigZip>(body, m_announcedMd5sum, m_announcedVersion), m_syncer, this);
    connect(m_install, &ConfigZipInstall::finished, this, &WebConfigSource::installed);
    connect(m_install, &ConfigZipInstall::failed, this, &WebConfigSource::installFailed);
    m_install->start();
}

void WebConfigSource::installed()
{
    // deleteLater is used because this slot runs from the install's own signal. m_install is
    // cleared before the emit, so a receiver can start a new check at once.
    m_install->deleteLater();
    m_install = nullptr;
    emit newConfigWasDownloaded();
}

void WebConfigSource::installFailed(const QString &message)
{
    // Cleared as on success, so a failed install does not block later checks.
    m_install->deleteLater();
    m_install = nullptr;
    emit errorMessage(QStringLiteral("Error handling the config zip file"), message);
}
