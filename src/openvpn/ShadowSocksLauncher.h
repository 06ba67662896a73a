#pragma once

#include "catalogue/StealthProxy.h"
#include "core/NullHandler.h"
#include "openvpn/LineSplitter.h"
#include "system/RecordedProcess.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QJsonDocument>
#include <QList>
#include <QListIterator>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSharedPointer>
#include <QTemporaryFile>
#include <QTimer>
#include <functional>

class ConnectionPins;
class Lock;

// Carries the engine's TCP connection through a stealth proxy: runs ss-local
// towards one proxy of the service and makes it the engine's SOCKS5 proxy.
// The engine's first hold stays locked until ss-local owns its loopback port.
// An ss-local that ends later is started again at the engine's next hold or
// remote question, which wait for it; when it cannot be, the connection ends.
// A proxy given by name that a move to another network found at another
// address (the connection's pins keep it) has ss-local started again towards
// it at the engine's next remote question.
class ShadowSocksLauncher : public QObject, public NullHandler
{
    Q_OBJECT

public:
    static constexpr int START_TIMEOUT_MS = 30000;
    // ss-local announces its port just before binding it; a bind failure
    // follows within moments, so the announcement must survive this long.
    static constexpr int SETTLE_MS = 300;

    // `connection`: the connection's handlers, told when it cannot go on without ss-local.
    ShadowSocksLauncher(ConnectionPins &pins, OpenVpnLifeCycleHandler &connection);
    ~ShadowSocksLauncher() override;

    void onOpenVpnPrepareArguments(AbstractVpnCommand &command) override;
    void onOpenVpnFailedToStart() override;
    void onOpenVpnTerminated() override;
    void onHold(Hold &hold) override;
    void onRemote(Remote &remote) override;

    static QListIterator<StealthProxy> getCurrentStealthProxy();
    // The proxy to use: the one with the preferred identifier, else the first.
    static QList<StealthProxy> chooseStealthProxy(const QList<StealthProxy> &proxies, const QString &preferredId);
    static QJsonDocument configDocument(const QHostAddress &server, quint16 serverPort, int localPort,
                                        const QString &password, const QString &method);
    static QStringList arguments(const QString &configPath);

    int getLocalPort() const;
    // Seams for tests: the program run, the proxy list and the start time-out.
    void setProgram(const QString &program);
    void setProxySource(std::function<QList<StealthProxy>()> source);
    void setStartTimeout(int milliseconds);

signals:
    void releaseLock();

private slots:
    void processStandardOutput();
    void processStandardError();
    void processBuffer(const QByteArray &line);
    void hostnameLookedUp(const QHostInfo &info);

private:
    void startShadowSocks();
    // ss-local listened once and runs no more.
    bool hasEnded() const;
    // Starts it again while `lock` keeps the engine waiting.
    void startAgain(Lock *lock);
    void onListening();
    void onProcessFinished();
    // The start under way failed: the connection ends, told in these words,
    // if any, unless the start was to replace an ss-local that had listened.
    void fail(const QString &headline, const QString &detail = QString());
    void abortLock();
    void endWait();
    void stopProcess();

    ConnectionPins &m_pins;
    QString m_password;
    QString m_method;
    QHostAddress m_serverAddress;
    // The proxy's name, when it is given by one.
    QString m_serverName;
    quint16 m_serverPort = 0;
    RecordedProcess m_process;
    int m_localPort;
    QRegularExpression m_listeningPattern;
    // The engine's hold or remote question, held while ss-local starts.
    QPointer<Lock> m_lock;
    // The start under way replaces an ss-local that had listened.
    bool m_restart = false;
    OpenVpnLifeCycleHandler &m_connection;
    QString m_program;
    std::function<QList<StealthProxy>()> m_proxySource;
    QTimer m_startTimer;
    QTimer m_settleTimer;
    QSharedPointer<QTemporaryFile> m_configFile;
    LineSplitter m_stdoutLines;
    LineSplitter m_stderrLines;
};
