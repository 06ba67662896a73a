#pragma once
#include "catalogue/HalvorixServerSite.h"
#include "core/ConnectionFailure.h"
#include "openconnect/OpenConnectCommand.h"
#include "openconnect/OpenConnectLineBuffer.h"
#include "openvpn/AbstractManagementSocket.h"
#include "openvpn/PushedOptions.h"

#include "system/EngineProcess.h"
#include "system/OsAbstraction.h"
#include <QPointer>

#include <QProcess>
#include <QSharedPointer>
#include <QTimer>

#include <optional>

class ConnectionParameters;
class ConnectionPins;
class EngineGate;
class OpenVpnLifeCycleHandler;
class OsAbstraction;
class QLocalSocket;
class Remote;
class VpnFrontend;

// The client's end of the OpenConnect engine. The helper starts the engine
// with the paths of two local sockets in the user's private folder and the
// run's secret; the engine connects back, and the connections of its
// process show the secret first on each channel; it writes its
// notifications and questions on cmd_fd and takes the commands "s" (status),
// "r" (reconnect) and "x" (terminate) on cmd_fd_write. Engine events reach
// the one lifecycle handler in the OpenVPN state model, so the backend drives
// both engines alike. It only reports: the connection's life tells the user.
class OpenConnectManagementSocket : public AbstractManagementSocket
{
    Q_OBJECT

public:
    // The words of a refused login.
    static const QString LOGIN_FAILED_MESSAGE;
    static constexpr int STATUS_INTERVAL_MS = 3000;
    static constexpr int CONNECTED_STATE_DELAY_MS = 10000;
    // How long an engine told to stop may take before it is killed.
    static constexpr int STOP_GRACE_MS = 10000;
    // The same for an engine without a session: it has nothing to close, and
    // one that waits in a TLS handshake the server does not answer ends
    // only at the handshake's own time-out (40 s), whatever it is told.
    static constexpr int STOP_GRACE_WITHOUT_SESSION_MS = 1000;

    OpenConnectManagementSocket(OsAbstraction &os, VpnFrontend &frontend, OpenVpnLifeCycleHandler &handler);
    ~OpenConnectManagementSocket() override;

    bool isProcessRunning() override;
    bool isTerminationPending() const override { return m_runActive || m_startRefused || m_reportingTermination; }
    QString lostEngineLink() const override;
    bool reconnect() override;
    bool logInAgain() override;
    void requestByteCount() override;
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
    void connectionAccepted_cmd_fd(QLocalSocket *socket);
    void connectionAccepted_cmd_fd_write(QLocalSocket *socket);
    void connectionClosed();
    void readSocket_cmd_fd_write();
    void readSocket_cmd_fd();
    void processError(QProcess::ProcessError error);
    void processFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void readStdErr();
    void readStdOut();
    void statusRequest();
    void startVPN(QSharedPointer<ConnectionParameters> parameters, ConnectionPins &pins) override;
    void sendSigTerm() override;
    void sendUsernamePassword(const QString &username, const QString &password) override;
    void sendUsernameOrPasswordToManagementSocket();
    void remoteLockRelease();
    void remoteLockAbort();
    void sendConnectedState();

private:
    void sendLine(QLocalSocket *socket, const QString &command, const char *channelName);
    void handleProgress(const QString &text);
    void handleCredentialsRequest(const QByteArray &line);
    void refuseCertificate(const QString &reason);
    void runVpncScript();
    void reportFailure(const ConnectionFailure &failure);
    void tunnelEstablished(const QString &text);
    void loginFailure();
    void logProcessOutput(QProcess::ProcessChannel channel, const char *label);
    void notifyOpenConnectTerminatedWhenProcessTerminatedAndSocketClosed();
    void clearCredentials();
    QString escape(const QString &value, const QString &label) const;
    void refuseStart(const QString &reason);
    // Hands the server out to the handlers, whose release starts an engine.
    void handOutServer();
    // Starts the prepared engine command with a new secret.
    void startEngine();
    // Tells the engine to stop, and kills it if it has not after `graceMs`.
    void stopEngine(int graceMs);
    void startAgainWithANewLogin();

    OsAbstraction &m_os;
    QSharedPointer<ConnectionParameters> m_parameters;
    // The pins of the run's connection: they go with its process, once the
    // run's end was reported, and no script of its engine runs after that.
    QPointer<ConnectionPins> m_pins;
    VpnFrontend &m_frontend;
    // Children: they go, with their servers and the engine's connections,
    // only after this object's signal connections are cut.
    EngineGate *m_cmdFdGate;
    QPointer<QLocalSocket> m_cmdFdSocket;
    EngineGate *m_cmdFdWriteGate;
    QPointer<QLocalSocket> m_cmdFdWriteSocket;
    EngineProcess m_process;
    OpenConnectLineBuffer m_cmdFdBuffer;
    OpenConnectLineBuffer m_cmdFdWriteBuffer;
    OpenVpnLifeCycleHandler &m_handler;
    qint32 m_passwordRequestCount = 0;
    bool m_cmdFdConnected = false;
    PushedOptions m_pushedOptions;
    QString m_username;
    QString m_password;
    bool m_usernameRequested = false;
    bool m_passwordRequested = false;
    QString m_serverCertificate;
    QString m_remoteIp = QStringLiteral("n/a");
    QString m_localIp = QStringLiteral("n/a");
    QTimer m_statusTimer;
    QPointer<Remote> m_remote;
    // Open from the remote's hand-out until its release has prepared the
    // engine's arguments: the server's host route and the name servers set
    // before the engine starts are made in one wave, and both before it.
    std::optional<OsAbstraction::Together> m_startChanges;
    // The engine's last error, and the cause it named last, since its tunnel
    // was last set up; the end names the cause, else the error read as one.
    QString m_lastError;
    ConnectionFailure m_failure;
    QTimer m_connectedStateTimer;
    QTimer m_killTimer;
    int m_stopGraceMs = STOP_GRACE_MS;
    // One engine run: from its start until its termination was reported.
    bool m_runActive = false;
    bool m_loginFailed = false;
    bool m_reportingTermination = false;
    // A refused start whose failure is not yet reported.
    bool m_startRefused = false;
    // The run's engine command.
    std::optional<OpenConnectCommand> m_command;
    // The engine has set up its tunnel: it has a session to connect again.
    bool m_hasSession = false;
    // The engine that ends is started again within the run, with a new login.
    bool m_startAgain = false;
};
