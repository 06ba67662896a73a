/*
 * Asks an update service for the current version of this platform and build flavor, and emits
 * updateAvailable when that version is newer than the running one. The constructor loads the
 * flavor from build.conf and a persistent install id from the preferences, and both go into every
 * request. checkVersion starts a chain of up to MAXIMUM_ATTEMPTS GET requests. A network failure
 * sends the next request, while any reply ends the chain. m_pendingVersionRequest names the
 * request in flight and is cleared by both handlers.
 */
#include "websvc/LifeCycleClient.h"

#include "core/ReplyHandler.h"
#include "prefs/PreferenceStore.h"
#include "websvc/WebsvcLogging.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSettings>
#include <QUuid>

namespace {
const QString PLATFORM = QStringLiteral("MacOSX");
}

LifeCycleClient::LifeCycleClient(QNetworkAccessManager *manager, const QString &clientId, const SemVer &version,
                                 const QString &baseUrl, const QString &token, const QString &authorization,
                                 QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_clientId(clientId)
    , m_version(version)
    , m_baseUrl(baseUrl)
    , m_token(token)
    , m_authorization(authorization)
{
    // Both values are loaded here, before any request, because checkVersionUrl and userAgent read
    // them as they are.
    loadBuildFlavor();
    loadInstallId();
}

QString LifeCycleClient::readBuildFlavor(const QString &path)
{
    QSettings buildFile(path, QSettings::IniFormat);
    buildFile.beginGroup(QStringLiteral("build"));
    // A missing file, group or key all give the default "dmg".
    return buildFile.value(QStringLiteral("flavor"), QStringLiteral("dmg")).toString();
}

void LifeCycleClient::loadBuildFlavor()
{
    // The path is resolved from the executable's folder, so with the executable in a bundle's
    // MacOS folder it reaches the sibling Resources folder.
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/build.conf");
    qCDebug(lcWebsvc) << "Loading " << path;
    m_buildFlavor = readBuildFlavor(path);
    qCDebug(lcWebsvc) << "Build flavor: " << m_buildFlavor;
}

void LifeCycleClient::loadInstallId()
{
    PreferenceStore settings;
    settings.beginGroup(QStringLiteral("lifecycle"));
    m_installId = settings.value(QStringLiteral("installId")).toString();
    if (m_installId.isEmpty()) {
        // QUuid::toString gives 38 characters wrapped in braces, and mid(1, 36) keeps the bare id.
        // The id is made once and then read back from the preferences on every later start.
        m_installId = QUuid::createUuid().toString().mid(1, 36);
        // Written with the start's other preferences: nothing has used it yet.
        settings.setValue(QStringLiteral("installId"), m_installId);
    }
}

QUrl LifeCycleClient::checkVersionUrl() const
{
    // The flavor is percent-encoded so a space or '&' cannot break the query. For flavor "dmg" the
    // URL is m_baseUrl + "versions/current/MacOSX?flavor=dmg", so m_baseUrl is expected to end
    // with '/'.
    return QUrl(m_baseUrl + QStringLiteral("versions/current/") + PLATFORM + QStringLiteral("?flavor=")
                + QString::fromLatin1(QUrl::toPercentEncoding(m_buildFlavor)));
}

QByteArray LifeCycleClient::checkVersionUrlChecksum() const
{
    // This is the hex SHA-256 of the platform text followed by the token. It does not depend on
    // the flavor, so it is the same for every request of this client.
    return QCryptographicHash::hash(PLATFORM.toUtf8() + m_token.toUtf8(), QCryptographicHash::Sha256).toHex();
}

QByteArray LifeCycleClient::userAgent() const
{
    // The multi-argument arg fills all five slots in one pass, so a '%' inside one value is not
    // read as a placeholder. With an empty m_userAgentExtra the text ends in "<installId>/".
    return QStringLiteral("%1/%2 (%3) %4/%5")
        .arg(m_clientId, m_version.toString(), PLATFORM, m_installId, m_userAgentExtra)
        .toUtf8();
}

void LifeCycleClient::checkVersion()
{
    qCDebug(lcWebsvc) << "LifeCycleClient/CheckVersion";
    // The chain is reset so each public call gets the full number of attempts, starting at the
    // shortest timeout.
    m_attempt = 1;
    doCheckVersion();
}

void LifeCycleClient::doCheckVersion()
{
    qCDebug(lcWebsvc) << "LifeCycleClient/doCheckVersion";
    QNetworkRequest request(checkVersionUrl());
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("X-CHECKSUM", checkVersionUrlChecksum());
    request.setRawHeader("User-Agent", userAgent());
    // Callers differ in passing a null or an empty text for "none"; an empty
    // Basic credential would only be refused.
    if (!m_authorization.isEmpty())
        request.setRawHeader("Authorization", "Basic " + m_authorization.toLocal8Bit().toBase64());
    // The timeout grows with the square of the attempt. With TIMEOUT_UNIT_MS at 5000, attempts 1
    // to 4 wait 5000, 20000, 45000 and 80000 ms.
    auto *handler = new ReplyHandler(m_manager->get(request), QStringLiteral("LifeCycleClient/CheckVersion"),
                                     m_attempt * m_attempt * TIMEOUT_UNIT_MS, 0);
    m_pendingVersionRequest = handler;
    connect(handler, &ReplyHandler::success, this, &LifeCycleClient::onCheckVersionSuccess);
    connect(handler, &ReplyHandler::failure, this, &LifeCycleClient::onCheckVersionFailed);
    // The counter is raised after the send, so when attempt n fails m_attempt is n + 1 and the
    // last retry is attempt MAXIMUM_ATTEMPTS.
    ++m_attempt;
}

void LifeCycleClient::onCheckVersionFailed()
{
    qCDebug(lcWebsvc) << "LifeCycleClient/OnCheckVersionFailed";
    m_pendingVersionRequest = nullptr;
    // Also a request the backend aborted at a connection start: the check is
    // made again, through the connection being set up, while attempts remain.
    if (m_attempt <= MAXIMUM_ATTEMPTS)
        doCheckVersion();
}

void LifeCycleClient::onCheckVersionSuccess(const QByteArray &body)
{
    qCDebug(lcWebsvc) << "LifeCycleClient/OnCheckVersionSuccess";
    m_pendingVersionRequest = nullptr;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // A parse error or a reply that is not an object ends the check with no retry and no signal.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCDebug(lcWebsvc) << "LifeCycleClient/OnCheckVersionSuccess: Can not parse JSON: "
                          << QString::fromUtf8(body).trimmed();
        qCDebug(lcWebsvc) << "LifeCycleClient/OnCheckVersionSuccess: Can not parse JSON: " << error.error;
        return;
    }
    const QJsonObject reply = document.object();
    const QString currentVersionKey = QStringLiteral("current-version");
    const QString downloadUrlKey = QStringLiteral("download-url");
    const QString changelogUrlKey = QStringLiteral("changelog-url");
    // All three keys are required, and a reply missing any of them is dropped silently.
    if (!reply.contains(currentVersionKey) || !reply.contains(downloadUrlKey) || !reply.contains(changelogUrlKey))
        return;
    const QString currentVersion = reply.value(currentVersionKey).toString();
    // Only a strictly newer service version emits; an equal or older one is only logged.
    if (m_version.isOlderThan(SemVer(currentVersion))) {
        qCDebug(lcWebsvc) << "LifeCycleClient/OnCheckVersionSuccess: software update available " << currentVersion;
        emit updateAvailable(currentVersion, QUrl(reply.value(downloadUrlKey).toString()),
                             QUrl(reply.value(changelogUrlKey).toString()));
    } else {
        qCDebug(lcWebsvc) << "LifeCycleClient/OnCheckVersionSuccess: software is up to date " << currentVersion;
    }
}
