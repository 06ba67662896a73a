#pragma once
#include "system/StelvaneSecurityCheck.h"

#include <QByteArray>
#include <QString>

class BackendOpenVPNConfigCipher;
class EngineProcess;
class QHostAddress;

// The engine start command as the lifecycle handlers see it while the
// arguments are prepared. Each engine driver has its own implementation;
// operations without meaning for an engine do nothing there.
class AbstractVpnCommand
{
public:
    virtual ~AbstractVpnCommand() = default;

    // The program start() runs.
    virtual QString getProgram() = 0;
    virtual void enableManagementUpDown() = 0;
    virtual bool shouldPreventIpv6Leak() = 0;
    // Starts the engine on the given process; returns at once.
    virtual void start(EngineProcess &process) = 0;
    virtual void enableManagementQueryRemote() = 0;
    virtual void setCipher(const BackendOpenVPNConfigCipher &cipher) = 0;
    virtual void addRemote(const QHostAddress &address) = 0;
    virtual void enablePersistTun() = 0;
    virtual void disablePersistTun() = 0;
    // Each proxy operation replaces the whole proxy choice: the last call wins.
    virtual void setProxyDirect() = 0;
    virtual void setHttpProxy(const QString &address, const QString &port) = 0;
    virtual void setSocks5Proxy(const QString &address, const QString &port) = 0;

    // The run's secret, which the helper hands to the engine; start() gives
    // it on the helper's standard input after the authentication lines.
    void setEngineSecret(const QByteArray &secret) { m_engineSecret = secret; }
    // The engine reaches the server through a stealth transport on this
    // computer, named `program` for the user ("ss-local"), given to the
    // engine as its proxy or as its remote.
    void setLocalTransport(const QString &program) { m_localTransport = program; }

protected:
    // What the helper reads on its standard input as it starts: the caller's
    // authentication, then the run's secret.
    QByteArray helperInput() const
    {
        return StelvaneSecurityCheck::authenticationLines(StelvaneSecurityCheck::currentMilliseconds()) + m_engineSecret
               + '\n';
    }
    const QByteArray &engineSecret() const { return m_engineSecret; }
    const QString &localTransport() const { return m_localTransport; }

private:
    QByteArray m_engineSecret;
    QString m_localTransport;
};
