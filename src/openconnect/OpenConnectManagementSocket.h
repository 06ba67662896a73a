#pragma once
#include "openconnect/OpenConnectEngine.h"
#include "openconnect/OpenConnectLogin.h"
#include "openconnect/OpenConnectProgressStates.h"
#include "openvpn/AbstractManagementSocket.h"
#include "openvpn/TunnelPeerProbe.h"
#include "system/OsAbstraction.h"

#include <QPointer>
#include <QProcess>
#include <QSharedPointer>

#include <optional>

class ConnectionFailure;
class ConnectionParameters;
class ConnectionPins;
class OpenConnectCommand;
class OpenVpnLifeCycleHandler;
class Remote;
class VpnFrontend;

// The client's end of the OpenConnect engine, which the backend drives as it
// drives the OpenVPN engine: it hands the server out to the handlers, starts
// the engine once they release it, and reports every engine event to the
// one lifecycle handler in the OpenVPN state model. Its parts: the engine's
// process and channels (OpenConnectEngine), the login dialogue
// (OpenConnectLogin) and the progress turned into states
// (OpenConnectProgressStates). One run lasts from the start until its end
// is reported; within it the engine may be started again with a new login.
// It only reports: the connection's life tells the user.
class OpenConnectManagementSocket : public AbstractManagementSocket
{
    Q_OBJECT

public:
    static constexpr int STOP_GRACE_MS = OpenConnectEngine::STOP_GRACE_MS;
    static constexpr int STOP_GRACE_WITHOUT_SESSION_MS = OpenConnectEngine::STOP_GRACE_WITHOUT_SESSION_MS;

    OpenConnectManagementSocket(OsAbstraction &os, VpnFrontend &frontend, OpenVpnLifeCycleHandler &handler);
    ~OpenConnectManagementSocket() override;

    bool isProcessRunning() override;
    QString lostEngineLink() const override;
    bool reconnect() override;
    bool logInAgain() override;
    void requestByteCount() override;
    // Its peer: the first address of the tunnel's network, the server's own
    // end of it (the engine names no other).
    void askTunnelPeer() override;
    void handleMessageFromOpenConnectCmdFdSocket(const QByteArray &line);
    void sendCommandToCmdFdSocket(const QString &command);
    void sendCommandToCmdFdWriteSocket(const QString &command);

    // The channels' sockets; empty when there is none.
    QString cmdFdPath() const;
    QString cmdFdWritePath() const;
    // Shorter delays for tests; the defaults are the product's.
    void setDelays(int connectedStateDelayMs, int stopGraceMs);
    // The line with which the engine opens each channel.
    static QByteArray secretLine(const QByteArray &secret);

signals:
    void onOpenConnectTerminated();

public slots:
    // The engine's process has ended, as it reports it.
    void processFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void statusRequest();
    void startVPN(QSharedPointer<ConnectionParameters> parameters, ConnectionPins &pins) override;
    void sendSigTerm() override;
    void sendUsernamePassword(const QString &username, const QString &password) override;
    void remoteLockRelease();
    void remoteLockAbort();

private:
    void refuseCertificate(const QString &reason);
    void runVpncScript();
    // What the engine says of its end while it ends to be started again is
    // no failure of the connection, nor are its last words.
    void reportFailure(const ConnectionFailure &failure);
    void reportFatal(const QString &message);
    void loginRefused();
    void refuseStart(const QString &reason);
    // Hands the server out to the handlers, whose release starts an engine.
    void handOutServer();
    void startEngine(OpenConnectCommand &command);
    void engineFailedToStart();
    // The engine has ended: started again within the run, or the run ends.
    void engineEnded();
    void startAgainWithANewLogin();
    void endRun();
    void forgetRemote();

    OsAbstraction &m_os;
    QSharedPointer<ConnectionParameters> m_parameters;
    // The pins of the run's connection: they go with its process, once the
    // run's end was reported, and no script of its engine runs after that.
    QPointer<ConnectionPins> m_pins;
    VpnFrontend &m_frontend;
    OpenVpnLifeCycleHandler &m_handler;
    OpenConnectLogin m_login;
    OpenConnectProgressStates m_progress;
    TunnelPeerProbe m_peerProbe;
    // After the parts it reports to, so that it goes before them: a running
    // engine is killed without a report.
    OpenConnectEngine m_engine;
    QPointer<Remote> m_remote;
    // Open from the remote's hand-out until its release has prepared the
    // engine's arguments: the server's host route and the name servers set
    // before the engine starts are made in one wave, and both before it.
    std::optional<OsAbstraction::Together> m_startChanges;
    // One engine run: from its start until its termination was reported.
    bool m_runActive = false;
};
