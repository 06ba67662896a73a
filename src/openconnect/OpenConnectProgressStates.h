#pragma once

#include "core/ConnectionFailure.h"
#include "openvpn/PushedOptions.h"

#include <QObject>
#include <QString>
#include <QTimer>

class OpenVpnLifeCycleHandler;

// The engine's progress texts turned into what the handlers know from the
// OpenVPN engine: its states (CONNECTED a delay after the tunnel is set up,
// so that a burst of set-up texts gives one), byte counts, cipher, pushed
// name servers and vpnc-script environment. It keeps the addresses the engine
// named and its last error since its tunnel was last set up, and asks for the
// engine's status while the tunnel is up.
class OpenConnectProgressStates : public QObject
{
    Q_OBJECT

public:
    static constexpr int STATUS_INTERVAL_MS = 3000;
    static constexpr int CONNECTED_STATE_DELAY_MS = 10000;

    explicit OpenConnectProgressStates(OpenVpnLifeCycleHandler &handler, QObject *parent = nullptr);

    void setConnectedStateDelay(int ms);
    // A new run: nothing an earlier one was told reaches it.
    void runStarts();
    // A new engine within the run: it has no tunnel yet.
    void engineStarts();
    // Errors of an attempt before this one name no end of this connection.
    void forgetErrors();
    // One progress text of the engine.
    void handle(const QString &text);
    // The cause reported for the engine's end; its last error then names none.
    void causeNamed(const ConnectionFailure &cause);
    // What the engine's end names when no cause was named since its tunnel
    // was set up: its last error, read as a cause; else nothing.
    ConnectionFailure endCause() const;
    // The engine has ended: no states follow.
    void stop();
    // The engine has set up its tunnel: it has a session to connect again.
    bool hasSession() const { return m_hasSession; }
    // The name servers and the vpnc-script environment the engine sent.
    const PushedOptions &pushedOptions() const { return m_pushedOptions; }

signals:
    // The engine's status is due (its byte counts follow as progress).
    void statusDue();
    // A cause the engine named.
    void failureSaid(const ConnectionFailure &failure);
    // The engine's own last words.
    void fatalSaid(const QString &message);

private:
    // What follows a keyword is its `rest`.
    void serverCertificate(const QString &text, const QString &rest);
    void connecting(const QString &text, const QString &rest);
    void nameServersBegin(const QString &text, const QString &rest);
    void nameServersEnd(const QString &text, const QString &rest);
    void nameServer(const QString &text, const QString &rest);
    void scriptVariable(const QString &text, const QString &rest);
    void remoteAddress(const QString &text, const QString &rest);
    void tunnelEstablished(const QString &text, const QString &rest);
    void cipherSuite(const QString &text, const QString &rest);
    void localAddress(const QString &text, const QString &rest);
    void logOnly(const QString &text, const QString &rest);
    void reconnecting(const QString &text, const QString &rest);
    void byteCounts(const QString &text, const QString &rest);
    void engineError(const QString &text, const QString &rest);
    void errorText(const QString &text);
    void sendConnectedState();

    OpenVpnLifeCycleHandler &m_handler;
    PushedOptions m_pushedOptions;
    QString m_remoteIp = QStringLiteral("n/a");
    QString m_localIp = QStringLiteral("n/a");
    QTimer m_statusTimer;
    QTimer m_connectedStateTimer;
    // The engine's last error, and the cause named last, since its tunnel
    // was last set up; the end names the cause, else the error read as one.
    QString m_lastError;
    ConnectionFailure m_failure;
    bool m_hasSession = false;
};
