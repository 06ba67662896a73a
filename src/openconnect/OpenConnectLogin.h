#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class OpenVpnLifeCycleHandler;

// The engine's login dialogue on cmd_fd. The engine asks for the user name
// and the password one at a time (">REQUEST_USERNAME", ">REQUEST_PASSWORD");
// each answer is one line of its own, cleaned of what would break the line.
// Credentials nobody holds are asked of the handlers; a request after the
// password was sent means the server refused the login.
class OpenConnectLogin : public QObject
{
    Q_OBJECT

public:
    // The words of a refused login.
    static const QString LOGIN_FAILED_MESSAGE;

    explicit OpenConnectLogin(OpenVpnLifeCycleHandler &handler, QObject *parent = nullptr);

    // A new engine: its questions are heard.
    void engineStarts();
    // The engine connected one of its channels: what it asked before is not
    // counted against this connection.
    void channelOpened();
    // One of the engine's requests for credentials.
    void request(const QByteArray &line);
    // The credentials the handlers give, kept for the run; what the engine
    // asked is sent at once, the rest when it asks.
    void give(const QString &username, const QString &password);
    // Sends one asked-for value that is held: the user name before the password.
    void sendRequested();
    // An engine that logs in again within the run gets the credentials the
    // user gave, unasked.
    void takeRunCredentials();
    // Nothing held, nothing asked: credentials never reach another engine.
    void clear();

signals:
    // A line for the engine's cmd_fd.
    void answer(const QString &line);
    // The engine asked again after the password was sent; the credentials
    // are cleared and it is heard no more.
    void refused();

private:
    QString clean(const QString &value, const char *label) const;

    OpenVpnLifeCycleHandler &m_handler;
    QString m_username;
    QString m_password;
    bool m_usernameRequested = false;
    bool m_passwordRequested = false;
    qint32 m_passwordRequestCount = 0;
    // The login was refused: the stopping engine's questions reach nobody.
    bool m_refused = false;
};
