/*
 * Answers the engine's credential requests on cmd_fd. request() marks what was asked and either
 * sends it through sendRequested() or asks the handler, and give() stores the values and sends
 * whatever is waiting. Each value is cleared once it goes out as an answer line, so it is sent
 * only once. engineStarts() and channelOpened() reset the refusal flag and the password count that
 * request() checks.
 */
#include "openconnect/OpenConnectLogin.h"

#include "core/OpenVpnLifeCycleHandler.h"
#include "openconnect/OpenConnectUsernamePasswordSanitizer.h"
#include "openvpn/EngineLogging.h"
#include "websvc/CredentialsStore.h"

#include <QDebug>

const QString OpenConnectLogin::LOGIN_FAILED_MESSAGE = QStringLiteral("Login Failed. Please try to connect again.");

OpenConnectLogin::OpenConnectLogin(OpenVpnLifeCycleHandler &handler, QObject *parent)
    : QObject(parent)
    , m_handler(handler)
{
}

void OpenConnectLogin::engineStarts()
{
    m_refused = false;
}

void OpenConnectLogin::channelOpened()
{
    m_passwordRequestCount = 0;
}

void OpenConnectLogin::request(const QByteArray &line)
{
    // The engine was told to stop: its questions reach nobody, least of all
    // the user, who is told that the login failed.
    if (m_refused)
        return;
    // Any request after a password request on the same connection, even a user name request,
    // counts as a refusal. Only channelOpened() resets the count.
    if (m_passwordRequestCount != 0) {
        m_refused = true;
        // The engine must not wait for an answer.
        clear();
        emit refused();
        return;
    }
    if (line.startsWith(">REQUEST_USERNAME")) {
        m_usernameRequested = true;
    } else {
        m_passwordRequested = true;
        ++m_passwordRequestCount;
    }
    // For example, if the user name is held but the password is empty and asked for, the handler
    // gets onPassword(1), and a later give() sends it.
    if ((m_username.isEmpty() && m_usernameRequested) || (m_password.isEmpty() && m_passwordRequested))
        m_handler.onPassword(m_passwordRequestCount);
    else
        sendRequested();
}

void OpenConnectLogin::give(const QString &username, const QString &password)
{
    // Kept for HalvorixAPIClient, which reads them once the tunnel is up.
    CredentialsStore::setUsernamePassword(username, password);
    m_username = username;
    m_password = password;
    if (m_usernameRequested || m_passwordRequested)
        sendRequested();
}

void OpenConnectLogin::sendRequested()
{
    // Only one line goes out per call, and the user name goes first. The password waits for the
    // engine's next request or the next call.
    if (m_usernameRequested) {
        emit answer(clean(m_username, "Username") + QLatin1Char('\n'));
        m_username.clear();
        m_usernameRequested = false;
    } else if (m_passwordRequested) {
        emit answer(clean(m_password, "Password") + QLatin1Char('\n'));
        m_password.clear();
        m_passwordRequested = false;
    }
}

void OpenConnectLogin::takeRunCredentials()
{
    clear();
    m_username = CredentialsStore::getUsername();
    m_password = CredentialsStore::getPassword();
}

void OpenConnectLogin::clear()
{
    m_username.clear();
    m_password.clear();
    m_usernameRequested = false;
    m_passwordRequested = false;
    m_passwordRequestCount = 0;
}

QString OpenConnectLogin::clean(const QString &value, const char *label) const
{
    // The cleaned value is sent either way; only this log shows that characters were dropped.
    if (OpenConnectUsernamePasswordSanitizer(value).containsIllegalChars())
        qCDebug(lcEngine).noquote() << "Silently removing illegal characters from" << label;
    return OpenConnectUsernamePasswordSanitizer::sanitiseEscape(value);
}
