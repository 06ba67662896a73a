#pragma once

#include "core/ConnectionFailure.h"
#include "core/NullHandler.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>

class AbstractManagementSocket;
class ConnectionParameters;
class Settings;
class VpnFrontend;

// Answers the engine's first request for user name and password by itself,
// with the pair given at connect time or the remembered one when automatic
// login is on; every later request goes to the user, with the server's words
// when it gave a reason for refusing the last login, but for the one after a
// refusal with the server's own reason: other credentials would not change
// that reason, so the engine gets the pair it last had once more (only once
// for the same reason: a server that counts attempts gets no more); after a
// temporary refusal, every time.
class CredentialsHandler : public QObject, public NullHandler
{
    Q_OBJECT

public:
    CredentialsHandler(Settings &settings, VpnFrontend &frontend, AbstractManagementSocket &managementSocket,
                       QSharedPointer<ConnectionParameters> connectionParameters, const QString &username,
                       const QString &password);

    void onPassword(int failedVerifications) override;
    void onFailure(const ConnectionFailure &failure) override;

private:
    bool answerAutomatically();
    bool answerWithTheLastPair(const ConnectionFailure &refusal);

    Settings &m_settings;
    VpnFrontend &m_frontend;
    AbstractManagementSocket &m_managementSocket;
    QSharedPointer<ConnectionParameters> m_connectionParameters;
    QString m_username;
    QString m_password;
    bool m_spent = false;
    // The server's refusal of the last login, until the engine asks again.
    ConnectionFailure m_refusal;
    // The refusal the last pair was sent again for.
    ConnectionFailure m_answeredAgain;
};
