#pragma once
#include "backend/ConnectionLifeImpl.h"
#include "backend/VpnBackend.h"
#include "core/HandlerList.h"
#include "core/IpPoolList.h"
#include "core/VpnConnectionState.h"
#include "core/VpnStateTracker.h"
#include "openconnect/OpenConnectManagementSocket.h"
#include "openvpn/ManagementSocket.h"
#include "prefs/Settings.h"

#include <QObject>
#include <QSharedPointer>

class BlackHoleRouteManager;
class ConnectionParameters;
class DnsStack;
class LifeCycleClient;
class OpenVpnLifeCycleHandler;
class OsAbstraction;
class QNetworkAccessManager;
class VpnFrontend;
class VpnProcess;
class WebConfigSource;
class WhatIsMyIp;

// The in-process VPN backend: owns both engine drivers, the handlers they
// report to and the current connection's process state, runs one start-up
// pipeline per start and reports everything to one frontend.
//
// The connection's life (its phase, and whether its end holds the traffic)
// is held by one object, which the handlers ask and the frontends follow: a
// connection that had worked and ended without the user asking (a lasting
// cause, the server's halt, the engine's death) keeps the user protected
// until the user answers the notice of that end, or stops or starts a
// connection.
class VpnBackendMain : public QObject, public VpnBackend, public VpnStateTracker
{
    Q_OBJECT

public:
    VpnBackendMain(OsAbstraction &os, DnsStack &dnsStack, VpnFrontend &frontend,
                   QNetworkAccessManager *networkAccessManager, BlackHoleRouteManager &blackHoleRouteManager,
                   LifeCycleClient &lifeCycleClient, WebConfigSource &webConfigSource, WhatIsMyIp &whatIsMyIp);

    // Called once, right after construction: recovers DNS after a crash when
    // asked and sets up the DNS stack. The catalogue is its holder's
    // (BackendServices).
    void init(QSharedPointer<OpenVpnLifeCycleHandler> extraHandler, bool recoverDnsStack);
    // Extra handlers hear every engine event after the connection's own handlers.
    void addExtraHandler(QSharedPointer<OpenVpnLifeCycleHandler> handler);
    bool isInitialised() const { return m_initialised; }
    // The backend's end, two steps of the run's end (BackendServices::end),
    // which runs them only after init (a backend that was never initialised,
    // a second instance that gives way, leaves the shared records alone): the
    // DNS configuration the start stage found comes back, the usage counts
    // are written.
    void restoreStartNameServers();
    static void saveUsageCounts();

    std::function<void(QString, QString)> getErrorSender() override;
    void startVPN(QSharedPointer<ConnectionParameters> parameters, QString userName, QString password) override;
    void login(const QString &userName, const QString &password) override;
    void setSystemNameServers(DnsListEntry nameServers) override;

    void updateState(const QString &state, const QString &cause, const QString &localIp,
                     const QString &remoteIp) override;
    void tlsCipherChanged(bool isPfs, const QString &tlsVersion, const QString &cipherInfo) override;
    void dataCipherChanged(const QString &cipher) override;
    void updateFailure(const ConnectionFailure &failure) override;
    void updateWaitingFor(const QString &waitingFor) override;
    ConnectionLife &life() override;
    void clearDetectedPublicIp() override;
    void updatedDetectedPublicIp(VpnConnectionState::PublicIpDetectionState detectionState, QHostAddress address,
                                 int detectionCycle) override;

signals:
    void onSkip();
    void onAbort();

public slots:
    void sendErrorMessageToFrontend(QString message, QString informativeText) override;
    void skip() override;
    void abort() override;
    void stopVPN() override;
    void closeEvent(quint64 eventId) override;
    void refreshPublicIp() override;
    void onVpnProcessTerminated();
    void onNewConfigWasDownloaded();

private:
    void printApplicationLabel() const;
    void activateSigTermHandler();
    static void initializeUserStaticsFromSettings();
    void recoverDnsStackFromCrash(Settings &settings);
    void enableIPv6onAllInterfaces();
    void initializeDnsStack(Settings &settings);
    void refuseStartWhileTheLastRunEnds(QSharedPointer<ConnectionParameters> parameters);
    void sendUpdatedState();

    OsAbstraction &m_os;
    DnsStack &m_dnsStack;
    VpnFrontend &m_frontend;
    QNetworkAccessManager *m_networkAccessManager;
    BlackHoleRouteManager &m_blackHoleRouteManager;
    // The preferences that each connection's handlers and pools read, as
    // long as they live: every instance in the process reads what any wrote.
    Settings m_settings;
    HandlerList m_handlers;
    // Before the engines' sockets: it outlives their last reports.
    ConnectionLifeImpl m_life;
    QSharedPointer<VpnProcess> m_currentProcess;
    ManagementSocket m_managementSocket;
    OpenConnectManagementSocket m_openConnectSocket;
    IpPoolList m_ipPools;
    QSharedPointer<HandlerList> m_extraHandlers;
    LifeCycleClient &m_lifeCycleClient;
    WebConfigSource &m_webConfigSource;
    WhatIsMyIp &m_whatIsMyIp;
    QSharedPointer<ConnectionParameters> m_connectionParameters;
    VpnConnectionState m_connectionState;
    bool m_initialised = false;
};
