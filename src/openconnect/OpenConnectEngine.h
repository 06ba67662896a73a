#pragma once

#include "openconnect/OpenConnectLineBuffer.h"
#include "system/EngineProcess.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTimer>

class EngineGate;
class OpenConnectCommand;
class QLocalSocket;

// The OpenConnect engine's process and its two command channels. The helper
// starts the engine with the paths of two local sockets in the user's
// private folder and the run's secret; the engine connects back, and the
// connections of its process show the secret first on each channel. It
// writes its notifications and questions on cmd_fd and takes the commands
// "s" (status), "r" (reconnect) and "x" (terminate) on cmd_fd_write. An
// engine told to stop is killed after a grace; one may be marked to be
// started again once it has ended, within the same run.
class OpenConnectEngine : public QObject
{
    Q_OBJECT

public:
    // How long an engine told to stop may take before it is killed.
    static constexpr int STOP_GRACE_MS = 10000;
    // The same for an engine without a session: it has nothing to close, and
    // one that waits in a TLS handshake the server does not answer ends
    // only at the handshake's own time-out (40 s), whatever it is told.
    static constexpr int STOP_GRACE_WITHOUT_SESSION_MS = 1000;

    explicit OpenConnectEngine(QObject *parent = nullptr);
    // A running engine is killed without a report.
    ~OpenConnectEngine() override;

    // The channels' sockets; empty when there is none.
    QString cmdFdPath() const;
    QString cmdFdWritePath() const;
    // The line with which the engine opens each channel.
    static QByteArray secretLine(const QByteArray &secret);
    void setStopGrace(int ms) { m_stopGraceMs = ms; }

    // Starts `command` with a new secret, which the channels expect.
    void start(OpenConnectCommand &command);
    qint64 processId() const { return m_process.processId(); }
    bool isRunning() const;
    // The engine's cmd_fd connection is up.
    bool isCommandChannelOpen() const;
    // Told to stop, its kill is pending.
    bool isStopping() const { return m_killTimer.isActive(); }
    // cmd_fd is connected and the engine was not told to stop: it reads commands.
    bool takesCommands() const { return isCommandChannelOpen() && !isStopping(); }
    // Why the engine could not be heard although it may have run.
    QString lostConnection() const;

    // Tells the engine to stop, and kills it if it has not after the grace.
    void stop();
    // Stops the engine soon, to start it again once it has ended.
    void stopToStartAgain();
    // Once the engine has ended it is started again, the run going on.
    void startAgainOnceEnded() { m_startAgain = true; }
    // The engine that ends ends for good.
    void endForGood() { m_startAgain = false; }
    bool startsAgain() const { return m_startAgain; }
    // The ended engine is done with: no kill or new start is pending.
    void settle();
    // The run's end: the engine's exit is logged and its write channel let go.
    void release();

    void sendCommandToCmdFdSocket(const QString &command);
    void sendCommandToCmdFdWriteSocket(const QString &command);

signals:
    void commandChannelAccepted();
    void writeChannelAccepted();
    // One line of cmd_fd, trimmed.
    void lineReceived(const QByteArray &line);
    void commandChannelClosed();
    void failedToStart();
    // The process has ended and cmd_fd is closed, whichever came last.
    void ended();

public slots:
    void processFinished(int exitCode, QProcess::ExitStatus exitStatus);

private:
    void connectionAccepted_cmd_fd(QLocalSocket *socket);
    void connectionAccepted_cmd_fd_write(QLocalSocket *socket);
    void connectionClosed();
    void readSocket_cmd_fd();
    void readSocket_cmd_fd_write();
    void processError(QProcess::ProcessError error);
    void readStdErr();
    void readStdOut();
    void logProcessOutput(QProcess::ProcessChannel channel, const char *label);
    void sendLine(QLocalSocket *socket, const QString &command, const char *channelName);
    // Tells the engine to stop, and kills it if it has not after `graceMs`.
    void terminate(int graceMs);
    void closeGates();
    void reportWhenEnded();

    // Children: they go, with their servers and the engine's connections,
    // only after this object's signal connections are cut.
    EngineGate *m_cmdFdGate;
    QPointer<QLocalSocket> m_cmdFdSocket;
    EngineGate *m_cmdFdWriteGate;
    QPointer<QLocalSocket> m_cmdFdWriteSocket;
    EngineProcess m_process;
    OpenConnectLineBuffer m_cmdFdBuffer;
    OpenConnectLineBuffer m_cmdFdWriteBuffer;
    QTimer m_killTimer;
    int m_stopGraceMs = STOP_GRACE_MS;
    // The engine that ends is started again within the run, with a new login.
    bool m_startAgain = false;
};
