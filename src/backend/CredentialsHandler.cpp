#include "backend/CredentialsHandler.h"

#include "backend/BackendLogging.h"
#include "core/ConnectionFailure.h"
#include "core/CredentialsCheck.h"
#include "core/PasswordRequestMessage.h"
#include "core/VpnFrontend.h"
#include "openvpn/AbstractManagementSocket.h"
#include "prefs/Settings.h"
#include "websvc/CredentialsStore.h"

CredentialsHandler::CredentialsHandler(Settings &settings, VpnFrontend &frontend,
                                       AbstractManagementSocket &managementSocket,
                                       QSharedPointer<ConnectionParameters> connectionParameters,
                                       const QString &username, const QString &password)
    : m_settings(settings)
    , m_frontend(frontend)
    , m_managementSocket(managementSocket)
    , m_connectionParameters(connectionParameters)
    , m_username(username)
    , m_password(password)
{
}

void CredentialsHandler::onPassword(int failedVerifications)
{
    // A refusal explains only the request that follows it.
    const ConnectionFailure refusal = failedVerifications > 0 ? m_refusal : ConnectionFailure();
    m_refusal = ConnectionFailure();
    if (failedVerifications < 1 && answerAutomatically())
        return;
    if (answerWithTheLastPair(refusal))
        return;
    m_frontend.vpnPasswordRequest(
        PasswordRequestMessage(m_connectionParameters, failedVerifications, refusal.serverText()));
}

bool CredentialsHandler::answerAutomatically()
{
    // The handler answers by itself once per connection; the remembered pair
    // must not be replayed to an engine that asks again.
    if (m_spent)
        return false;
    if (m_settings.autoLoginOnConnect() && m_settings.remembersCredentials()) {
        m_username = m_settings.getUsername();
        m_password = m_settings.getPassword();
    }
    if (m_username.isEmpty() || m_password.isEmpty())
        return false;
    // The engine would lose a pair it cannot take and wait for ever: the
    // user gets the login page, which says why.
    if (!CredentialsCheck::refusal(m_username, m_password).isEmpty()) {
        qCWarning(lcBackend) << "CredentialsHandler - the user name or password is longer than the engine takes; "
                                "asking the user";
        return false;
    }
    m_managementSocket.sendUsernamePassword(m_username, m_password);
    // The pair answers one request only.
    m_username = QString();
    m_password = QString();
    m_spent = true;
    return true;
}

void CredentialsHandler::onFailure(const ConnectionFailure &failure)
{
    if (failure.isRefusedLogin() || failure.isTemporaryRefusal())
        m_refusal = failure;
}

bool CredentialsHandler::answerWithTheLastPair(const ConnectionFailure &refusal)
{
    // A temporary refusal is no verdict on the credentials: the engine may
    // have them again after every one.
    const bool again = refusal.isTemporaryRefusal() || (refusal.hasServerReason() && refusal != m_answeredAgain);
    if (!again)
        return false;
    const QString username = CredentialsStore::getUsername();
    const QString password = CredentialsStore::getPassword();
    if (username.isEmpty() || password.isEmpty())
        return false;
    m_answeredAgain = refusal;
    m_managementSocket.sendUsernamePassword(username, password);
    return true;
}
