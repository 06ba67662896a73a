#include "system/MacOSXAbstractionImpl.h"

#include "core/AbstractSigTermHandler.h"
#include "core/HandlerList.h"
#include "prefs/Settings.h"
#include "system/AdapterList.h"
#include "system/AllocatorRelief.h"
#include "system/AppleScriptString.h"
#include "system/ConnectionPins.h"
#include "system/DockIconManager.h"
#include "system/Ipv6DefaultGateway.h"
#include "system/NetworkSetup.h"
#include "system/NetworkSetupFailed.h"
#include "system/ProgramWave.h"
#include "system/ResolvConf.h"
#include "system/Routes4Exception.h"
#include "system/RoutingTableIPv4.h"
#include "system/RoutingTableIPv4Exception.h"
#include "system/SigTermHandler.h"
#include "system/StelvaneCommandLines.h"
#include "system/StelvaneRunner.h"
#include "system/StelvaneRunnerFailed.h"
#include "system/SystemInfoCollection.h"
#include "system/SystemLogging.h"
#include "system/SystemOuterNetworkWatcher.h"
#include "system/SystemPrograms.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QProcess>
#include <utility>

namespace {

constexpr int ProgramTimeoutMs = 30000;

} // namespace

MacOSXAbstractionImpl::MacOSXAbstractionImpl()
    : MacOSXAbstractionImpl(systemPrograms())
{
}

MacOSXAbstractionImpl::MacOSXAbstractionImpl(const Programs &programs)
    : MacOSXAbstractionImpl(programs.networkSetup,
                            QSharedPointer<StelvaneRunner>::create(programs.helper, StelvaneRunner::Timeouts()))
{
    m_route = programs.route;
}

MacOSXAbstractionImpl::MacOSXAbstractionImpl(const QString &networkSetupProgram, QSharedPointer<StelvaneRunner> runner)
    : m_networkSetup(networkSetupProgram)
    , m_route(SystemPrograms::route())
    , m_runner(std::move(runner))
    , m_sigTermHandler(QSharedPointer<AbstractSigTermHandler>::create())
{
}

MacOSXAbstractionImpl::~MacOSXAbstractionImpl() = default;

MacOSXAbstractionImpl::Programs MacOSXAbstractionImpl::systemPrograms()
{
    return {StelvaneRunner::bundledHelperPath(), SystemPrograms::networksetup(), SystemPrograms::route()};
}

void MacOSXAbstractionImpl::reportFailure(const char *line, const QString &title, const QString &text)
{
    qCDebug(lcSystem) << line;
    emit errorMessage(title, text);
}

bool MacOSXAbstractionImpl::guarded(const std::function<void()> &step)
{
    makeHeld();
    return caught(step);
}

bool MacOSXAbstractionImpl::caught(const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const StelvaneRunnerFailed &failure) {
        reportFailure("StelvaneRunner failed", failure.title(), failure.text());
    } catch (const NetworkSetupFailed &failure) {
        reportFailure("NetworkSetup failed", failure.title(), failure.text());
    }
    return false;
}

void MacOSXAbstractionImpl::printSystemInfo()
{
    if (!m_systemInfo)
        m_systemInfo.reset(new SystemInfoCollection);
    m_systemInfo->start();
}

void MacOSXAbstractionImpl::afterEngineStop()
{
    // A connection's short-lived work (among it the web requests after the
    // connect and after the disconnect, each time in a new network thread)
    // leaves peaks that the allocator holds freed, scattered over its heaps:
    // without this the resident memory grows with every connection of the day.
    const std::size_t released = AllocatorRelief::giveBack();
    qCDebug(lcSystem) << "Memory given back after the engine stopped:" << released << "bytes";
}

void MacOSXAbstractionImpl::setInterfacesState(const QStringList &services, bool up)
{
    helperRun([&](StelvaneRunner &runner) {
        for (const QString &service : services)
            runner.execute(StelvaneCommandLines::setInterfaceState(service, up), false);
    });
}

void MacOSXAbstractionImpl::enableInterfaces(const QStringList &services)
{
    setInterfacesState(services, true);
}

void MacOSXAbstractionImpl::disableInterfaces(const QStringList &services)
{
    setInterfacesState(services, false);
}

void MacOSXAbstractionImpl::setNameServers(const QStringList &servers)
{
    if (servers.isEmpty())
        return;
    guarded([&] { adapters().setNameServers(servers); });
}

void MacOSXAbstractionImpl::removeNameServers()
{
    guarded([&] { adapters().removeNameServers(); });
}

void MacOSXAbstractionImpl::pushNameServers(const QString &stage, const QStringList &servers, int)
{
    if (!m_plan.isOpen()) {
        guarded([&] { adapters().pushNameServers(stage, servers); });
        return;
    }
    // The listing reads the name servers: only a held setting of them goes first.
    make(m_plan.takeBefore(TogetherPlan::Kind::NameServers));
    caught([&] {
        const AdapterList list = adapters();
        // Saved now: what the held settings change is on disk before them.
        const QList<Adapter> listed = list.saveNameServers(stage);
        if (servers.isEmpty())
            return;
        QList<HelperRun> runs;
        for (const Adapter &adapter : listed) {
            const HelperRun run = adapter.nameServersRun(servers);
            if (!run.isEmpty())
                runs << run;
        }
        // The first service's setting goes beside the other held changes;
        // the others follow one after the other, as a push makes them.
        if (!runs.isEmpty())
            hold({TogetherPlan::Kind::NameServers, {{{runs.takeFirst()}}}, runs});
    });
}

void MacOSXAbstractionImpl::restoreNameServers(const QString &stage)
{
    guarded([&] { adapters().restoreNameServers(stage); });
}

AdapterList MacOSXAbstractionImpl::adapters()
{
    return AdapterList(m_networkSetup, *m_runner, m_store, m_services);
}

Routes4 MacOSXAbstractionImpl::defaultRoutes()
{
    qCDebug(lcSystem) << "Getting complete Routing Table...";
    const RoutingTableIPv4 table;
    qCDebug(lcSystem) << "Routing Table complete";
    Routes4 routes = table.getRoutes4();
    routes.retainDefaultRoutes();
    routes.sortByMetric();
    return routes;
}

void MacOSXAbstractionImpl::protectHost(const QHostAddress &host)
{
    protectHosts({host});
}

void MacOSXAbstractionImpl::releaseHost(const QHostAddress &host)
{
    releaseHosts({host});
}

void MacOSXAbstractionImpl::protectHosts(const QList<QHostAddress> &hosts)
{
    QList<QHostAddress> ipv4;
    QList<QHostAddress> ipv6;
    for (const QHostAddress &host : hosts)
        (host.protocol() == QAbstractSocket::IPv6Protocol ? ipv6 : ipv4) << host;
    QList<HelperWave> groups;
    if (!ipv4.isEmpty())
        groups += hostRouteGroups(ipv4, ipv4Gateway());
    // The IPv6 leak protection makes all of IPv6 unreachable but for these.
    if (!ipv6.isEmpty())
        groups += hostRouteGroups(ipv6, Ipv6DefaultGateway::query(m_route));
    if (groups.isEmpty() || hold({TogetherPlan::Kind::HostRoutes, groups, {}}))
        return;
    helperWave(groups);
}

QHostAddress MacOSXAbstractionImpl::ipv4Gateway()
{
    auto routingFailure = [this](const QString &text) {
        emit errorMessage(QStringLiteral("Error protecting host route - default route existence can not be checked."),
                          QStringLiteral("Error: ") + text);
        qCDebug(lcSystem).noquote() << "Error protecting host route - exception while getting the default route: "
                                           + text;
    };
    try {
        const Routes4 routes = defaultRoutes();
        if (routes.containsDefaultRoute())
            return routes.getFirstRoute().gateway;
        qCDebug(lcSystem) << "Error while protecting route to host: default route was not found";
    } catch (const RoutingTableIPv4Exception &failure) {
        routingFailure(failure.text());
        return QHostAddress();
    } catch (const Routes4Exception &failure) {
        routingFailure(failure.text());
        return QHostAddress();
    }
    return QHostAddress();
}

QList<HelperWave> MacOSXAbstractionImpl::hostRouteGroups(const QList<QHostAddress> &hosts, const QHostAddress &gateway)
{
    QList<HelperWave> groups;
    if (gateway.isNull())
        return groups;
    for (const QHostAddress &host : hosts)
        groups << HelperWave {HelperChain {StelvaneCommandLines::protectHost(host, gateway)}};
    return groups;
}

void MacOSXAbstractionImpl::releaseHosts(const QList<QHostAddress> &hosts)
{
    QList<HelperWave> groups;
    for (const QHostAddress &host : hosts)
        groups << HelperWave {HelperChain {StelvaneCommandLines::releaseHost(host)}};
    helperWave(groups);
}

// A look-up goes through these routes as soon as they are asked for: they
// are made at once, and what is held goes beside them.
void MacOSXAbstractionImpl::protectRoutesToDns()
{
    OsAbstraction::protectRoutesToDns();
    makeHeld();
}

QList<QHostAddress> MacOSXAbstractionImpl::currentNameServers()
{
    return ResolvConf(QStringLiteral("/etc/resolv.conf")).getCurrentDNSAddresses();
}

void MacOSXAbstractionImpl::disableKillSwitchInterfaces()
{
    Settings settings;
    QStringList services;
    if (!guarded([&] { services = NetworkSetup(m_networkSetup).listAllNetworkServices(); }))
        return;
    QStringList disabled;
    for (const QString &service : services) {
        if (settings.isInternetKillSwitchInterface(NetworkInterface(service))) {
            disableInterface(service);
            disabled << service;
        }
        // Recorded after every service, so a crash leaves the record of what is down.
        settings.setInternetKillSwitchDisabledInterfaces(disabled);
        settings.sync();
    }
}

QList<NetworkInterface> MacOSXAbstractionImpl::listNetworkInterfaces()
{
    QList<NetworkInterface> interfaces;
    guarded([&] {
        for (const QString &service : NetworkSetup(m_networkSetup).listAllNetworkServices())
            interfaces << NetworkInterface(service);
    });
    return interfaces;
}

bool MacOSXAbstractionImpl::allInterfacesInState(const QStringList &services, bool enabled)
{
    makeHeld();
    try {
        for (const QString &service : services) {
            if (m_runner->isInterfaceEnabled(service) != enabled)
                return false;
        }
    } catch (const StelvaneRunnerFailed &failure) {
        reportFailure("StelvaneRunner failed", failure.title(), failure.text());
        emit errorMessage(QStringLiteral("Network Interfaces state can not be checked."), QString());
    }
    return true;
}

bool MacOSXAbstractionImpl::areInterfacesEnabled(const QStringList &services)
{
    return allInterfacesInState(services, true);
}

bool MacOSXAbstractionImpl::areInterfacesDisabled(const QStringList &services)
{
    return allInterfacesInState(services, false);
}

bool MacOSXAbstractionImpl::hasDefaultRoute()
{
    try {
        return defaultRoutes().containsDefaultRoute();
    } catch (const RoutingTableIPv4Exception &failure) {
        emit errorMessage(QStringLiteral("Default route existence can not be checked."),
                          QStringLiteral("Error: ") + failure.text());
        qCDebug(lcSystem).noquote() << "Exception while getting the default route: " + failure.text();
        return true;
    }
}

QString MacOSXAbstractionImpl::loginItemScript(LoginItemScript kind, const QString &name, const QString &applicationDir)
{
    // The names are quoted as AppleScript strings: a bundle path holding a
    // quote would otherwise end the literal or add code to the script.
    const QString prefix = QStringLiteral("tell application \"System Events\" to ");
    switch (kind) {
    case LoginItemScript::Add:
        return prefix
               + QStringLiteral("make login item at end with properties {name:%1,path:%2,hidden:false}")
                     .arg(AppleScriptString::quoted(name),
                          AppleScriptString::quoted(applicationDir + QStringLiteral("/../../")));
    case LoginItemScript::Remove:
        return prefix + QStringLiteral("delete login item %1").arg(AppleScriptString::quoted(name));
    case LoginItemScript::List: break;
    }
    return prefix + QStringLiteral("get the name of every login item");
}

bool MacOSXAbstractionImpl::listsLoginItem(const QByteArray &output, const QString &name)
{
    QByteArray text = output;
    const int nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    // AppleScript prints a list as its items joined by ", ".
    const QStringList names = QString::fromUtf8(text).trimmed().split(QStringLiteral(", "));
    return names.contains(name);
}

QByteArray MacOSXAbstractionImpl::runOsascript(LoginItemScript kind, bool wantOutput)
{
    const QString program = SystemPrograms::osascript();
    const QStringList arguments {QStringLiteral("-e"), loginItemScript(kind, QCoreApplication::applicationName(),
                                                                       QCoreApplication::applicationDirPath())};
    qCDebug(lcSystem) << "Invoking " << program << arguments;
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(ProgramTimeoutMs);
    return wantOutput && finished ? process.readAllStandardOutput() : QByteArray();
}

void MacOSXAbstractionImpl::addLoginItem()
{
    runOsascript(LoginItemScript::Add, false);
}

void MacOSXAbstractionImpl::removeLoginItem()
{
    runOsascript(LoginItemScript::Remove, false);
}

bool MacOSXAbstractionImpl::isLoginItem()
{
    return listsLoginItem(runOsascript(LoginItemScript::List, true), QCoreApplication::applicationName());
}

void MacOSXAbstractionImpl::installSigTermHandler()
{
    m_sigTermHandler = QSharedPointer<SigTermHandler>::create();
}

void MacOSXAbstractionImpl::addSigTermHandler(HandlerList &list)
{
    list.list.append(m_sigTermHandler);
}

// Spawned, as the helper runs are: a fork would copy the whole client.
bool MacOSXAbstractionImpl::canRunRouteProgram()
{
    makeHeld();
    qCDebug(lcSystem).noquote() << "Starting route";
    ProgramWave::Setup check {m_route, QStringLiteral("route"), ProgramTimeoutMs / 1000};
    check.retainOutput = false;
    const ProgramWave::Run run = ProgramWave(check).run({QStringList()}).value(0);
    return run.status == RunOutcome::Finished && run.exitStatus == QProcess::NormalExit;
}

// The pins go with their connection's process, the watcher with its handlers.
QSharedPointer<OuterNetworkWatcher> MacOSXAbstractionImpl::createOuterNetworkWatcher(ConnectionPins &pins)
{
    const QPointer<const ConnectionPins> held(&pins);
    const auto watcher = QSharedPointer<SystemOuterNetworkWatcher>::create(
        SystemOuterNetworkWatcher::system([held] { return held ? held->hosts() : QList<QHostAddress>(); }));
    connect(&pins, &ConnectionPins::changed, watcher.data(), &SystemOuterNetworkWatcher::hostsChanged);
    return watcher;
}

void MacOSXAbstractionImpl::endLeftEngine(qint64 pid, quint64 started)
{
    makeHeld();
    // Nothing for the user to act on: an engine it could not end has ended by
    // itself or is none of this user's.
    try {
        const QString said = m_runner->execute(StelvaneCommandLines::endEngine(pid, started), true).trimmed();
        qCDebug(lcSystem).noquote() << "The engine" << pid << "that an ended run of the client left:" << said;
    } catch (const StelvaneRunnerFailed &failure) {
        qCWarning(lcSystem).noquote() << "The engine" << pid
                                      << "that an ended run of the client left was not ended:" << failure.title()
                                      << failure.text();
    }
}

void MacOSXAbstractionImpl::helperRun(const std::function<void(StelvaneRunner &)> &run)
{
    guarded([&] { run(*m_runner); });
}

void MacOSXAbstractionImpl::helperWave(const QList<HelperWave> &groups)
{
    makeHeld();
    const HelperWave wave = TogetherPlan::wave(groups);
    if (wave.isEmpty())
        return;
    int next = 0;
    reportGroups(groups, m_runner->executeChains(wave, false), next);
}

bool MacOSXAbstractionImpl::reportGroups(const QList<HelperWave> &groups,
                                         const QList<StelvaneRunner::Outcome> &outcomes, int &next)
{
    bool failed = false;
    for (const HelperWave &group : groups) {
        const int runs = TogetherPlan::runCount(group);
        failed = reportFirstFailure(outcomes.mid(next, runs)) || failed;
        next += runs;
    }
    return failed;
}

bool MacOSXAbstractionImpl::reportFirstFailure(const QList<StelvaneRunner::Outcome> &outcomes)
{
    for (const StelvaneRunner::Outcome &outcome : outcomes) {
        if (outcome.failure) {
            reportFailure("StelvaneRunner failed", outcome.failure->title(), outcome.failure->text());
            return true;
        }
    }
    return false;
}

void MacOSXAbstractionImpl::beginTogether()
{
    m_plan.open();
}

void MacOSXAbstractionImpl::endTogether()
{
    if (m_plan.close())
        makeHeld();
}

bool MacOSXAbstractionImpl::hold(const TogetherPlan::Change &change)
{
    if (!m_plan.isOpen())
        return false;
    make(m_plan.takeBefore(change.kind));
    m_plan.hold(change);
    return true;
}

void MacOSXAbstractionImpl::makeHeld()
{
    make(m_plan.takeAll());
}

void MacOSXAbstractionImpl::make(const QList<TogetherPlan::Change> &changes)
{
    const HelperWave wave = TogetherPlan::wave(changes);
    if (wave.isEmpty())
        return;
    const QList<StelvaneRunner::Outcome> outcomes = m_runner->executeChains(wave, false);
    int next = 0;
    for (const TogetherPlan::Change &change : changes) {
        const bool failed = reportGroups(change.groups, outcomes, next);
        if (!failed && !change.after.isEmpty())
            guarded([&] {
                for (const HelperRun &run : change.after)
                    m_runner->execute(run, false);
            });
    }
}

QList<HelperWave> MacOSXAbstractionImpl::protectiveRouteGroups(bool ipv4, bool ipv6, bool add)
{
    QList<HelperWave> groups;
    if (ipv4)
        groups << ProgramWave::unchained(add ? StelvaneCommandLines::addBlackHoleRoutes()
                                             : StelvaneCommandLines::removeBlackHoleRoutes());
    if (ipv6)
        groups << ProgramWave::unchained(add ? StelvaneCommandLines::addIPv6UnreachableRoutes()
                                             : StelvaneCommandLines::removeIPv6UnreachableRoutes());
    return groups;
}

void MacOSXAbstractionImpl::setInterfaceUp(const QString &interface)
{
    if (hold({TogetherPlan::Kind::Interface, {{{StelvaneCommandLines::setInterfaceUp(interface)}}}, {}}))
        return;
    helperRun([&](StelvaneRunner &runner) { runner.setInterfaceUp(interface); });
}

void MacOSXAbstractionImpl::setIPv4AddressAndGateway(const QString &interface, const QHostAddress &address,
                                                     const QHostAddress &netmask, const QHostAddress &gateway)
{
    if (hold({TogetherPlan::Kind::Address,
              {{{StelvaneCommandLines::setIPv4AddressAndGateway(interface, address, netmask, gateway)}}},
              {}}))
        return;
    helperRun([&](StelvaneRunner &runner) { runner.setIPv4AddressAndGateway(interface, address, netmask, gateway); });
}

void MacOSXAbstractionImpl::deleteIPv4Address(const QString &interface, const QHostAddress &address,
                                              const QHostAddress &)
{
    helperRun([&](StelvaneRunner &runner) { runner.deleteIPv4Address(interface, address); });
}

void MacOSXAbstractionImpl::setIPv6Address(const QString &interface, const QHostAddress &address, int prefixLength)
{
    helperRun([&](StelvaneRunner &runner) { runner.setIPv6Address(interface, address, prefixLength); });
}

void MacOSXAbstractionImpl::deleteIPv6Address(const QString &interface, const QHostAddress &address)
{
    helperRun([&](StelvaneRunner &runner) { runner.deleteIPv6Address(interface, address); });
}

void MacOSXAbstractionImpl::add4SplittedRoutesToGateway(const QHostAddress &gateway)
{
    helperRun([&](StelvaneRunner &runner) { runner.add4SplittedRoutesToGateway(gateway); });
}

void MacOSXAbstractionImpl::add4SplittedRoutesToInterface(const QString &interface)
{
    helperRun([&](StelvaneRunner &runner) { runner.add4SplittedRoutesToInterface(interface); });
}

void MacOSXAbstractionImpl::remove4SplittedRoutes()
{
    helperRun([&](StelvaneRunner &runner) { runner.remove4SplittedRoutes(); });
}

// The IPv6 split routes are not this system's: the IPv6 leak protection
// makes all of IPv6 unreachable instead.
void MacOSXAbstractionImpl::renew4SplittedRoutesToGateway(const QHostAddress &gateway, const QHostAddress &)
{
    if (hold({TogetherPlan::Kind::SplitRoutes, {StelvaneCommandLines::renew4SplittedRoutesToGateway(gateway)}, {}}))
        return;
    helperRun([&](StelvaneRunner &runner) { runner.renew4SplittedRoutesToGateway(gateway); });
}

void MacOSXAbstractionImpl::addProtectiveSimpleSplittedDefaultRoute()
{
    addProtectiveRoutes(true, false);
}

void MacOSXAbstractionImpl::removeProtectiveSimpleSplittedDefaultRoute()
{
    removeProtectiveRoutes(true, false);
}

void MacOSXAbstractionImpl::addProtectiveSimpleSplittedIPV6DefaultRoute()
{
    addProtectiveRoutes(false, true);
}

void MacOSXAbstractionImpl::removeProtectiveSimpleSplittedIPV6DefaultRoute()
{
    removeProtectiveRoutes(false, true);
}

void MacOSXAbstractionImpl::addProtectiveRoutes(bool ipv4, bool ipv6)
{
    const QList<HelperWave> groups = protectiveRouteGroups(ipv4, ipv6, true);
    if (groups.isEmpty() || hold({TogetherPlan::Kind::ProtectiveRoutes, groups, {}}))
        return;
    helperWave(groups);
}

void MacOSXAbstractionImpl::removeProtectiveRoutes(bool ipv4, bool ipv6)
{
    helperWave(protectiveRouteGroups(ipv4, ipv6, false));
}

void MacOSXAbstractionImpl::showDockIcon()
{
    const int32_t result = DockIconManager().showDockIcon();
    if (result != 0)
        qCDebug(lcSystem).noquote() << "Warning: DockIconManager.showDockIcon() result = " + QString::number(result);
}

void MacOSXAbstractionImpl::hideDockIcon()
{
    DockIconManager().hideDockIcon();
}
