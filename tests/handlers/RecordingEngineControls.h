/*
 * Two test doubles for the engine command and the management socket. Each recording method appends
 * its own name to a list the caller owns and passes to both, so one list shows the order of calls
 * across the two. The queries give fixed answers: a program path, IPv6 leak prevention on, the
 * process running, and reconnect and logInAgain succeeding. The list must outlive both objects.
 */
#pragma once

#include "openvpn/AbstractManagementSocket.h"
#include "openvpn/AbstractVpnCommand.h"

#include <QStringList>

// The engine command and management socket as handlers see them, writing
// down every call into a shared list.
class RecordingVpnCommand : public AbstractVpnCommand
{
public:
    // Keeps a reference to `calls`, not a copy, so the test reads what was recorded through its
    // own list.
    explicit RecordingVpnCommand(QStringList &calls)
        : m_calls(calls)
    {
    }

    QString getProgram() override { return QStringLiteral("/bundle/Helpers/Stelvane"); }
    void enableManagementUpDown() override { m_calls << QStringLiteral("enableManagementUpDown"); }
    bool shouldPreventIpv6Leak() override { return true; }
    // The EngineProcess argument is ignored; only the call itself is recorded.
    void start(EngineProcess &) override { m_calls << QStringLiteral("start"); }
    void enableManagementQueryRemote() override { m_calls << QStringLiteral("enableManagementQueryRemote"); }
    void setCipher(const BackendOpenVPNConfigCipher &) override { m_calls << QStringLiteral("setCipher"); }
    void addRemote(const QHostAddress &) override { m_calls << QStringLiteral("addRemote"); }
    void enablePersistTun() override { m_calls << QStringLiteral("enablePersistTun"); }
    void disablePersistTun() override { m_calls << QStringLiteral("disablePersistTun"); }
    void setProxyDirect() override { m_calls << QStringLiteral("setProxyDirect"); }
    void setHttpProxy(const QString &, const QString &) override { m_calls << QStringLiteral("setHttpProxy"); }
    void setSocks5Proxy(const QString &, const QString &) override { m_calls << QStringLiteral("setSocks5Proxy"); }

private:
    QStringList &m_calls;
};

class RecordingManagementSocket : public AbstractManagementSocket
{
public:
    explicit RecordingManagementSocket(QStringList &calls)
        : m_calls(calls)
    {
    }

    void startVPN(QSharedPointer<ConnectionParameters>, ConnectionPins &) override
    {
        m_calls << QStringLiteral("startVPN");
    }
    bool isProcessRunning() override { return true; }
    void sendSigTerm() override { m_calls << QStringLiteral("sendSigTerm"); }
    // Records the call, then always reports success, so handlers go on as if the engine
    // reconnected.
    bool reconnect() override
    {
        m_calls << QStringLiteral("reconnect");
        return true;
    }
    bool logInAgain() override
    {
        m_calls << QStringLiteral("logInAgain");
        return true;
    }
    void sendUsernamePassword(const QString &username, const QString &password) override
    {
        // Records both arguments as given, separated by a space, so a test can check which
        // credentials were sent.
        m_calls << QStringLiteral("sendUsernamePassword %1 %2").arg(username, password);
    }
    // Returns whatever the test last put in `lost`, empty by default.
    QString lostEngineLink() const override { return lost; }

    // What lostEngineLink answers.
    QString lost;

private:
    QStringList &m_calls;
};
