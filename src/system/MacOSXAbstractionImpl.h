#pragma once

#include "prefs/PreferenceStore.h"
#include "system/OsAbstraction.h"
#include "system/Routes4.h"
#include "system/StelvaneRunner.h"
#include "system/TogetherPlan.h"

#include <QScopedPointer>
#include <QSharedPointer>
#include <functional>

class AdapterList;
class OpenVpnLifeCycleHandler;
class SystemInfoCollection;

// The operating-system interface of macOS: every change is one run of the
// privileged helper, every query goes through networksetup, the routing table,
// /etc/resolv.conf or a system program. Failures are caught at the border of
// each operation, logged and emitted as errorMessage.
class MacOSXAbstractionImpl : public OsAbstraction
{
    Q_OBJECT

public:
    struct Programs
    {
        QString helper;
        QString networkSetup;
        // The program whose start the route-program check tries.
        QString route;
    };

    // The bundle's helper and the system's networksetup and route.
    MacOSXAbstractionImpl();
    explicit MacOSXAbstractionImpl(const Programs &programs);
    MacOSXAbstractionImpl(const QString &networkSetupProgram, QSharedPointer<StelvaneRunner> runner);
    ~MacOSXAbstractionImpl() override;

    static Programs systemPrograms();

    void beginTogether() override;
    void endTogether() override;

    // HostRoutes
    void protectHost(const QHostAddress &host) override;
    void releaseHost(const QHostAddress &host) override;
    void protectHosts(const QList<QHostAddress> &hosts) override;
    void releaseHosts(const QList<QHostAddress> &hosts) override;
    void protectRoutesToDns() override;

    // NameServers
    void setNameServers(const QStringList &servers) override;
    void removeNameServers() override;
    void pushNameServers(const QString &stage, const QStringList &servers, int mode) override;
    void restoreNameServers(const QString &stage) override;
    QList<QHostAddress> currentNameServers() override;

    // SplitRoutes
    void add4SplittedRoutesToGateway(const QHostAddress &gateway) override;
    void add4SplittedRoutesToInterface(const QString &interface) override;
    void remove4SplittedRoutes() override;
    void renew4SplittedRoutesToGateway(const QHostAddress &gateway, const QHostAddress &ipv6Gateway) override;
    void addSplittedIPv6RoutesToGateway(const QHostAddress &) override {}
    void removeSplittedIPv6Routes() override {}

    // ProtectiveRouting
    void addProtectiveSimpleSplittedDefaultRoute() override;
    void removeProtectiveSimpleSplittedDefaultRoute() override;
    void addProtectiveSimpleSplittedIPV6DefaultRoute() override;
    void removeProtectiveSimpleSplittedIPV6DefaultRoute() override;
    void addProtectiveRoutes(bool ipv4, bool ipv6) override;
    void removeProtectiveRoutes(bool ipv4, bool ipv6) override;

    // TunnelDevice
    void setInterfaceUp(const QString &interface) override;
    void setInterfaceDown(const QString &) override {}
    void setIPv4AddressAndGateway(const QString &interface, const QHostAddress &address, const QHostAddress &netmask,
                                  const QHostAddress &gateway) override;
    void deleteIPv4Address(const QString &interface, const QHostAddress &address, const QHostAddress &netmask) override;
    void setIPv6Address(const QString &interface, const QHostAddress &address, int prefixLength) override;
    void deleteIPv6Address(const QString &interface, const QHostAddress &address) override;

    // NetworkServices
    void enableInterfaces(const QStringList &services) override;
    void disableInterfaces(const QStringList &services) override;
    void disableKillSwitchInterfaces() override;
    QList<NetworkInterface> listNetworkInterfaces() override;
    bool areInterfacesEnabled(const QStringList &services) override;
    bool areInterfacesDisabled(const QStringList &services) override;
    bool hasDefaultRoute() override;

    // Ipv6Binding
    bool canBindIpv6() override { return true; }
    bool bindIpv6() override { return true; }
    bool unbindIpv6() override { return true; }

    // EngineSurroundings
    void beforeEngineStart() override {}
    // Hands the memory the run freed back to the system.
    void afterEngineStop() override;
    void installSigTermHandler() override;
    void addSigTermHandler(HandlerList &list) override;
    bool canRunRouteProgram() override;
    QSharedPointer<OuterNetworkWatcher> createOuterNetworkWatcher(ConnectionPins &pins) override;
    void endLeftEngine(qint64 pid, quint64 started) override;

    // Desktop
    void printSystemInfo() override;
    bool supportsAutostart() override { return true; }
    void addLoginItem() override;
    void removeLoginItem() override;
    bool isLoginItem() override;
    void showDockIcon() override;
    void hideDockIcon() override;

    enum class LoginItemScript { Add, Remove, List };
    // The AppleScript text of a login-item operation for the application
    // `name` whose executable lies in `applicationDir`.
    static QString loginItemScript(LoginItemScript kind, const QString &name, const QString &applicationDir);
    // Whether the login-item names that the List script printed hold `name`
    // as a whole name.
    static bool listsLoginItem(const QByteArray &output, const QString &name);

private:
    // Runs `step`; a helper or networksetup failure is logged and emitted.
    // False when it failed.
    bool guarded(const std::function<void()> &step);
    // `step`, its helper or networksetup failure logged and emitted, without
    // making first what a Together holds.
    bool caught(const std::function<void()> &step);
    // `run` on the helper runner, guarded.
    void helperRun(const std::function<void(StelvaneRunner &)> &run);
    // The chains of every group at the same time; each group that failed is
    // reported once, with its first failed run, groups in order.
    void helperWave(const QList<HelperWave> &groups);
    // The groups of the black holes and unreachable routes asked for.
    static QList<HelperWave> protectiveRouteGroups(bool ipv4, bool ipv6, bool add);
    void reportFailure(const char *line, const QString &title, const QString &text);
    // One helper run per service; the first failure ends the loop.
    void setInterfacesState(const QStringList &services, bool up);
    // Asks each service in turn until one's state is not `enabled`.
    bool allInterfacesInState(const QStringList &services, bool enabled);
    // The kernel's default routes, lowest metric first. Throws the routing-table failures.
    static Routes4 defaultRoutes();
    // The gateway of the first IPv4 default route; null, and logged or
    // reported, when there is none or the table cannot be read.
    QHostAddress ipv4Gateway();
    // One group per host, routing it through `gateway`; none without a gateway.
    static QList<HelperWave> hostRouteGroups(const QList<QHostAddress> &hosts, const QHostAddress &gateway);
    QByteArray runOsascript(LoginItemScript kind, bool wantOutput);
    // The services' name servers through the layer's store and the services last listed.
    AdapterList adapters();
    // Holds the change while a Together lasts, making first what it depends
    // on; false, holding nothing, when none lasts.
    bool hold(const TogetherPlan::Change &change);
    // Makes what is held.
    void makeHeld();
    // Makes the changes: every group of them in one wave, then the `after`
    // runs of each change whose groups all went through.
    void make(const QList<TogetherPlan::Change> &changes);
    // Reports each group that failed once, with its first failed run, the
    // groups' outcomes following each other from `next` on, which moves past
    // them; true when one failed.
    bool reportGroups(const QList<HelperWave> &groups, const QList<StelvaneRunner::Outcome> &outcomes, int &next);
    // Reports the first failure among the outcomes, if any; true when there was one.
    bool reportFirstFailure(const QList<StelvaneRunner::Outcome> &outcomes);

    QString m_networkSetup;
    QString m_route;
    QSharedPointer<StelvaneRunner> m_runner;
    // The store the services' saved name servers are kept in, open for the
    // layer's life: a store opened anew first writes out what other holders
    // have pending, and a push's two records (the DNS stack's and the saved
    // servers) would reach the disk in two writes instead of one.
    PreferenceStore m_store;
    // The network services of the last listing: the next asks for their
    // name servers beside the listing.
    QStringList m_services;
    // Open Together scopes, and the changes they hold.
    TogetherPlan m_plan;
    // The engine's termination handler that connections get: inert until
    // installSigTermHandler.
    QSharedPointer<OpenVpnLifeCycleHandler> m_sigTermHandler;
    QScopedPointer<SystemInfoCollection> m_systemInfo;
};
