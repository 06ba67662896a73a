/*
 * Fetches a configuration text with HTTP basic authentication and passes the reply body on as text
 * through configTxtReady. requestToken sends one GET, and a failure is only logged, with no retry
 * and no signal.
 */
#include "websvc/VazOzudeApiClient.h"

#include "core/ReplyHandler.h"
#include "websvc/WebClientRequest.h"
#include "websvc/WebsvcLogging.h"

#include <QDebug>
#include <QNetworkAccessManager>

VazOzudeApiClient::VazOzudeApiClient(QNetworkAccessManager *manager, const QString &url, const SemVer &version,
                                     const QString &appName)
    : m_manager(manager)
    , m_url(url)
    , m_version(version)
    , m_appName(appName)
{
}

void VazOzudeApiClient::requestToken(const QString &user, const QString &password)
{
    qCDebug(lcWebsvc) << "Request ConfigTxt to " << m_url;
    QNetworkRequest request = WebClientRequest::create(QUrl(m_url), m_appName, m_version);
    // The credential is "user:password" in local 8-bit encoding, then Base64-encoded.
    request.setRawHeader("Authorization", "Basic " + (user + QLatin1Char(':') + password).toLocal8Bit().toBase64());
    // The name is stored when the request is sent, whatever its outcome.
    m_username = user;
    // This request passes MAXIMUM_REPLY_SIZE as a limit on the reply size.
    auto *handler = new ReplyHandler(m_manager->get(request), QStringLiteral("VazOzudeApiClient/RequestToken"),
                                     REQUEST_TIMEOUT_MS, MAXIMUM_REPLY_SIZE);
    connect(handler, &ReplyHandler::success, this, &VazOzudeApiClient::processTokenReply);
    connect(handler, &ReplyHandler::failure, this, &VazOzudeApiClient::onTokenFailure);
}

void VazOzudeApiClient::processTokenReply(const QByteArray &body)
{
    emit configTxtReady(QString::fromUtf8(body));
}

void VazOzudeApiClient::onTokenFailure()
{
    qCDebug(lcWebsvc) << "processTokenReply: Could not get Token!";
}
