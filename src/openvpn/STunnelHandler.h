#pragma once

#include "core/NullHandler.h"
#include "openvpn/LineSplitter.h"
#include "system/RecordedProcess.h"

#include <QFile>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSharedPointer>

class ConnectionPins;
class IpPoolList;
class RemoteLock;
class VpnStateTracker;

// Runs stunnel in front of the engine: the engine connects over TCP to a
// loopback port, stunnel carries it in TLS to the server's stunnel port.
// The engine's remote query stays locked until stunnel reports it is ready.
// A stunnel that ended is started again at the engine's next remote query;
// when it cannot be started (or again), the connection ends.
class STunnelHandler : public QObject, public NullHandler
{
    Q_OBJECT

public:
    // `connection`: the connection's handlers, told when it cannot go on without stunnel.
    STunnelHandler(ConnectionPins &pins, IpPoolList &ipPoolList, int stunnelPort, OpenVpnLifeCycleHandler &connection,
                   VpnStateTracker &stateTracker);
    ~STunnelHandler() override;

    void onOpenVpnPrepareArguments(AbstractVpnCommand &command) override;
    void onOpenVpnTerminated() override;
    void onState(const OpenVpnGenericState &state) override;
    void onRemote(Remote &remote) override;

    int getLocalPort() const;
    // The bundled program by default; tests point it elsewhere.
    void setProgram(const QString &program);

    static QString configText(int localPort, const QHostAddress &server, int stunnelPort);
    static QStringList arguments(const QString &configPath);

private slots:
    void processStandardOutput();
    void processStandardError();
    void processBuffer(const QByteArray &line);
    void onSTunnelProgramFinished();

private:
    void startSTunnel();
    void answerWithLocalEndpoint(Remote &remote) const;
    void failStart(const QString &informativeText);
    void abortRemoteLock();
    // The start under way failed: told in these words, if any, unless it
    // was to replace a stunnel that had run.
    void endConnection(const QString &headline = QString(), const QString &detail = QString());

    ConnectionPins &m_pins;
    IpPoolList &m_ipPoolList;
    RecordedProcess m_process;
    QHostAddress m_serverAddress;
    int m_stunnelPort;
    int m_localPort;
    QRegularExpression m_successPattern;
    QRegularExpression m_errorPattern;
    QPointer<RemoteLock> m_remoteLock;
    // From the start of stunnel until it is ready or has failed.
    bool m_starting = false;
    // A stunnel of this connection had been ready.
    bool m_hasRun = false;
    QFile m_configFile;
    OpenVpnLifeCycleHandler &m_connection;
    VpnStateTracker &m_stateTracker;
    QString m_program;
    LineSplitter m_stdoutLines;
    LineSplitter m_stderrLines;
};
