#pragma once
#include "core/ConnectionFailure.h"
#include "openvpn/AbstractManagementSocket.h"
#include "openvpn/EnginePeer.h"
#include "openvpn/PushedOptions.h"
#include "openvpn/TunnelPeerProbe.h"

#include "system/EngineProcess.h"
#include <QByteArray>
#include <QPointer>

#include <QProcess>

class EngineGate;
class Hold;
class OpenVpnLifeCycleHandler;
class OsAbstraction;
class QLocalSocket;
class Remote;
class RemoteWaitWake;

// The client's end of the OpenVPN engine's management interface, and the
// owner of the engine process. The engine, started through the helper,
// connects to this socket in the user's private folder as a management
// client; the connection of the engine's process is the engine once it has
// shown the run's secret (the helper adds it to the engine's configuration as
// an "echo", which the engine lists when asked); from then on each line it
// sends becomes one call on the lifecycle handler.
class ManagementSocket : public AbstractManagementSocket
{
    Q_OBJECT

public:
    // Bytes kept while waiting for a line feed; the engine's lines are far shorter.
    static constexpr int MAX_LINE_LENGTH = 64 * 1024;
    // The engine is asked for its byte counts every this many seconds.
    static constexpr int BYTE_COUNT_INTERVAL_S = 1;

    ManagementSocket(OsAbstraction &os, OpenVpnLifeCycleHandler &handler, QObject *parent = nullptr);
    ~ManagementSocket() override;

    void startVPN(QSharedPointer<ConnectionParameters> parameters, ConnectionPins &pins) override;
    bool isProcessRunning() override;
    QString lostEngineLink() const override;
    bool reconnect() override;
    qint64 byteCountIntervalMs() const override { return BYTE_COUNT_INTERVAL_S * 1000; }
    // Its peer: the gateway the server pushed for the tunnel.
    void askTunnelPeer() override;
    // The socket the engine is told to connect to; empty when there is none.
    QString serverPath() const;
    // Whether a line of a new connection shows `secret` as the engine lists
    // its echo history ("TIME,TEXT", or ">ECHO:TIME,TEXT" in real time).
    static bool showsSecret(const QByteArray &line, const QByteArray &secret);
    // The seconds a ">HOLD:Waiting for hold release:N" line asks the client
    // to wait before it releases the hold; 0 when it names none.
    static int holdWaitSeconds(const QByteArray &line);

signals:
    void onOpenVpnTerminated();

public slots:
    void sendSigTerm() override;
    void sendUsernamePassword(const QString &username, const QString &password) override;

private slots:
    void engineConnected(QLocalSocket *socket, const QList<QByteArray> &before);
    void connectionClosed();
    void readSocket();
    void processError(QProcess::ProcessError error);
    void processFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void readStdErr();
    void readStdOut();
    void holdRelease();
    void holdAbort();
    void remoteLockRelease();
    void remoteLockAbort();

private:
    void sendCommand(const QString &command);
    static QString escape(const QString &value, const QString &label);
    void handleMessageFromOpenVpn(const QByteArray &line);
    void handleHold(const QByteArray &line);
    void handleLog(const QByteArray &rest);
    void handleVerificationFailed(const QByteArray &line);
    void handleRemote(const QByteArray &rest);
    void handleState(const QByteArray &rest);
    void handleByteCount(const QByteArray &rest);
    void handleUpDown(const QByteArray &line);
    void dropSocket();
    void dropHold();
    void dropRemote();
    void notifyOpenVpnTerminatedWhenProcessTerminatedAndSocketClosed();

    OsAbstraction &m_os;
    // A child: it goes, with its server and the engine's connection, only
    // after this object's signal connections are cut.
    EngineGate *m_gate;
    QPointer<QLocalSocket> m_socket;
    EngineProcess m_process;
    QByteArray m_lineBuffer;
    OpenVpnLifeCycleHandler &m_handler;
    int m_holdCount = 0;
    QPointer<Hold> m_currentHold;
    QPointer<Remote> m_currentRemote;
    // Ends the engine's idle second after each remote answer.
    RemoteWaitWake *m_remoteWaitWake;
    int m_passwordFailures = 0;
    bool m_connected = false;
    // The engine of this connection was asked to stop.
    bool m_stopping = false;
    // The end of the current run is still to be reported (exactly once).
    bool m_terminationPending = false;
    // A line longer than the cap is discarded up to its line feed.
    bool m_discardingLine = false;
    PushedOptions m_pushedOptions;
    TunnelPeerProbe m_peerProbe;
    // Protocol and port of the remote the engine was last answered with.
    QString m_where;
    // The host of that remote: the server, whatever carries the engine there.
    QString m_server;
    // Where the engine's packets go first in this run.
    EnginePeer m_peer;
    // What the engine's log named since its last state line.
    ConnectionFailure m_loggedFailure;
};
