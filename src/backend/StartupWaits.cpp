/*
 * Runs the blocking waits of a start-up on the calling thread. Each stage reports RUNNING, then
 * polls its predicate in waitLoop, which spins a short nested event loop between checks so that
 * answers and the user's abort and skip flags can arrive. It ends by reporting SKIPPED, FAILED or
 * SUCCESS. Skippable stages clear the shared skip flag before waiting. Network look-ups run with
 * routes to the name servers added for their duration, and signal completion through wakeUp, which
 * ends the current pause early.
 */
#include "backend/StartupWaits.h"

#include "backend/BackendLogging.h"
#include "catalogue/ConnectionParameters.h"
#include "catalogue/LocalDnsJsonRefresh.h"
#include "core/ErrorMessage.h"
#include "core/VpnFrontend.h"
#include "prefs/Settings.h"
#include "system/ConnectionPins.h"
#include "system/NetworkServices.h"
#include "system/OsAbstraction.h"

#include <QDebug>
#include <QHostInfo>
#include <QTimer>

#include <algorithm>

StartupWaits::StartupWaits(Settings &settings, VpnFrontend &frontend, NetworkServices &services, OsAbstraction &os,
                           QSharedPointer<ConnectionParameters> parameters, const bool &abortRequested,
                           bool &skipRequested, unsigned long pauseMs)
    : m_settings(settings)
    , m_frontend(frontend)
    , m_services(services)
    , m_os(os)
    , m_parameters(std::move(parameters))
    , m_abortRequested(abortRequested)
    , m_skipRequested(skipRequested)
    , pauseMs(pauseMs)
{
}

// Checks run in the order predicate, abort, skip, so a condition that holds wins over a pending
// abort. Progress is reported again after each pause. With warn set, the message goes out once at
// cycle WARN_CYCLE, after the 121st pause, which at 250 ms is about 30 s.
StartupWaits::Outcome StartupWaits::waitLoop(const std::function<bool()> &predicate, const Wait &wait,
                                             const VpnStartupProgress &progress) const
{
    for (int cycle = 0;; ++cycle) {
        if (predicate())
            return CONDITION_MET;
        if (wait.abortable && m_abortRequested)
            return ABORTED;
        if (wait.skippable && m_skipRequested)
            return SKIPPED;
        // Waiting for events, not spinning: the abort and skip requests and
        // the awaited answers arrive through them.
        pause();
        m_frontend.onVpnStartupProgress(progress);
        if (cycle == WARN_CYCLE && wait.warn) {
            qCWarning(lcBackend) << "Warning: wait loop lasted more than 30 secs";
            m_frontend.onReceiveErrorMessage(
                ErrorMessage::GetErrorMessage(progress.getConnectionParameters(), wait.title, wait.text));
        }
    }
}

void StartupWaits::pause() const
{
    // This is a nested event loop quit by a single-shot timer after pauseMs. The timer's context
    // is the loop, so it cannot fire into a destroyed loop. m_currentPause is a QPointer and turns
    // null when the loop is destroyed at return.
    QEventLoop loop;
    QTimer::singleShot(pauseMs, &loop, &QEventLoop::quit);
    m_currentPause = &loop;
    loop.exec();
}

void StartupWaits::wakeUp() const
{
    // Outside a pause the pointer is null, so wakeUp has no effect then; a wake-up between pauses
    // is caught by the next predicate check instead.
    if (m_currentPause)
        m_currentPause->quit();
}

bool StartupWaits::checkDefaultRoute() const
{
    const QString &key = VpnStartupProgress::CHECKING_DEFAULT_ROUTE;
    reportProgress(key, VpnStartupProgress::RUNNING);
    qCDebug(lcBackend) << "Waiting for default route";
    // Abortable, not skippable and without the long-wait warning: a missing default route keeps
    // the start-up waiting until one appears or the user aborts.
    const Wait wait {true, false, false, QString(), QString()};
    const Outcome outcome = waitLoop([this] { return m_services.hasDefaultRoute(); }, wait,
                                     VpnStartupProgress(m_parameters, key, VpnStartupProgress::WAITING));
    if (outcome == ABORTED) {
        reportProgress(key, VpnStartupProgress::FAILED);
        qCDebug(lcBackend) << "Connection aborted before default route was found";
        return false;
    }
    reportProgress(key, VpnStartupProgress::SUCCESS);
    qCDebug(lcBackend) << "Default route found";
    return true;
}

bool StartupWaits::activateInternetKillSwitchDisabledInterfaces()
{
    const QString &key = VpnStartupProgress::ACTIVATE_INTERFACES;
    reportProgress(key, VpnStartupProgress::RUNNING_SKIPPABLE);
    // Clears a skip left over from an earlier stage, so that it does not end this wait at once.
    m_skipRequested = false;
    // From here on an abort of the start-up disables the services again.
    m_killSwitchInterfacesActivated = true;
    const QStringList services = m_settings.internetKillSwitchDisabledInterfaces();
    for (const QString &service : services)
        m_services.enableInterface(service);
    qCDebug(lcBackend) << "Waiting while enabling interfaces...";
    const Outcome outcome = skippableWait(
        [this, &services] { return m_services.areInterfacesEnabled(services); }, true, key,
        QStringLiteral("One or more interfaces were not enabled properly.\nPlease enable them manually before "
                       "continuing."),
        QStringLiteral("If the interfaces are enabled but the problem persist, skip this step clicking on "
                       "\"Continue\"."));
    // The stored list is emptied whatever the outcome, also after an abort.
    m_settings.setInternetKillSwitchDisabledInterfaces(QStringList());
    if (outcome == SKIPPED) {
        reportProgress(key, VpnStartupProgress::SKIPPED);
        qCDebug(lcBackend) << "Operation skipped before interfaces were enabled";
        return true;
    }
    if (outcome == ABORTED) {
        reportProgress(key, VpnStartupProgress::FAILED);
        qCDebug(lcBackend) << "Connection aborted before interfaces were enabled";
        return false;
    }
    reportProgress(key, VpnStartupProgress::SUCCESS);
    qCDebug(lcBackend) << "Interfaces enabled correctly";
    return true;
}

void StartupWaits::disableInternetKillSwitchInterfaces()
{
    const QString &key = VpnStartupProgress::DISABLE_INTERFACES;
    reportProgress(key, VpnStartupProgress::RUNNING_SKIPPABLE);
    m_skipRequested = false;
    m_services.disableKillSwitchInterfaces();
    const QStringList services = m_settings.internetKillSwitchDisabledInterfaces();
    qCDebug(lcBackend) << "Waiting while disabling interfaces...";
    // Not abortable: it runs while an abort is being carried out.
    const Outcome outcome = skippableWait(
        [this, &services] { return m_services.areInterfacesDisabled(services); }, false, key,
        QStringLiteral("One or more interfaces were not disabled properly.\nPlease disable them manually before "
                       "continuing to prevent leaks."),
        QStringLiteral("If the interfaces are disabled but the problem persist, skip this step clicking on "
                       "\"Continue\"."));
    // Cleared even when skipped, so areKillSwitchInterfacesActivated reads false after any
    // disabling.
    m_killSwitchInterfacesActivated = false;
    if (outcome == SKIPPED) {
        reportProgress(key, VpnStartupProgress::SKIPPED);
        qCDebug(lcBackend) << "Operation skipped before interfaces were disabled";
        return;
    }
    reportProgress(key, VpnStartupProgress::SUCCESS);
    qCDebug(lcBackend) << "Interfaces disabled.";
}

bool StartupWaits::lookupHostnameBeforeConnecting()
{
    // Destroyed on return, also while look-ups still run after a skip: the
    // connection then uses the cache as it stands.
    LocalDnsJsonRefresh refresh(m_parameters->getHostNamesList(), false);
    const bool looked = lookUpThroughTheNetwork(
        [&refresh](const std::function<void()> &done) {
            QObject::connect(&refresh, &LocalDnsJsonRefresh::dnslookupfinished, done);
            // A refresh is created stopped; left so, it would never look anything up.
            refresh.setStopFlag(false);
            refresh.doNextLookUpIfNeeded();
        },
        QStringLiteral("You can skip this step clicking on \"Continue\" and try to connect using the DNS cache."));
    // Stops further look-ups before the refresh is destroyed at return.
    refresh.setStopFlag(true);
    return looked;
}

bool StartupWaits::lookUpFirstPeer(ConnectionPins &pins)
{
    const QString name = m_parameters->firstPeerName();
    // With no peer name there is nothing to look up or pin, and the stage counts as done.
    if (name.isEmpty())
        return true;
    QHostInfo answer;
    // The receiver scopes the look-up's callback. Qt does not call the functor once its context
    // object is destroyed, so a late answer after a skip cannot write into answer, which is gone
    // too.
    QObject receiver;
    const bool looked = lookUpThroughTheNetwork(
        [&](const std::function<void()> &done) {
            QHostInfo::lookupHost(name, &receiver, [&answer, done](const QHostInfo &info) {
                answer = info;
                done();
            });
        },
        QStringLiteral("You can skip this step clicking on \"Continue\"; the proxy is then looked up as the "
                       "connection starts."));
    // After a skip or abort the answer may be empty, so no IPv4 address is found and nothing is
    // pinned. Otherwise only the first IPv4 address is pinned, and IPv6 ones are passed over.
    const QList<QHostAddress> addresses = answer.addresses();
    const auto ipv4 = std::find_if(addresses.cbegin(), addresses.cend(), [](const QHostAddress &address) {
        return address.protocol() == QAbstractSocket::IPv4Protocol;
    });
    if (ipv4 == addresses.cend()) {
        qCInfo(lcBackend) << "The first peer" << name << "was not looked up:" << answer.errorString();
        return looked;
    }
    qCInfo(lcBackend) << "The first peer" << name << "is at" << *ipv4;
    pins.pinNamed(name, *ipv4);
    return looked;
}

bool StartupWaits::lookUpThroughTheNetwork(const std::function<void(const std::function<void()> &done)> &start,
                                           const QString &skipText)
{
    const QString &key = VpnStartupProgress::LOOKUP_HOSTNAME_BEFORE_CONNECTING;
    reportProgress(key, VpnStartupProgress::RUNNING_SKIPPABLE);
    m_skipRequested = false;
    bool finished = false;
    // The network's own name servers stay reachable beside the black holes meanwhile.
    m_os.protectRoutesToDns();
    // Done sets the flag the predicate reads and ends the current pause, so the wait returns soon
    // after the answer instead of after a full pause.
    start([this, &finished] {
        finished = true;
        wakeUp();
    });
    qCDebug(lcBackend) << "Waiting while looking up hostname...";
    const Outcome outcome = skippableWait([&finished] { return finished; }, true, key,
                                          QStringLiteral("Hostname could not be resolved."), skipText);
    // Removed on every outcome, before the result is reported.
    m_os.removeRoutesToDns();
    if (outcome == SKIPPED) {
        reportProgress(key, VpnStartupProgress::SKIPPED);
        qCDebug(lcBackend) << "Operation skipped before hostnames were looked up";
        // Cleared again, so the skip of this look-up does not carry into the next stage.
        m_skipRequested = false;
        return true;
    }
    if (outcome == ABORTED) {
        reportProgress(key, VpnStartupProgress::FAILED);
        qCDebug(lcBackend) << "Connection aborted before hostnames were looked up";
        return false;
    }
    reportProgress(key, VpnStartupProgress::SUCCESS);
    qCDebug(lcBackend) << "Hostnames looked up correctly";
    return true;
}

StartupWaits::Outcome StartupWaits::skippableWait(const std::function<bool()> &predicate, bool abortable,
                                                  const QString &key, const QString &title, const QString &text) const
{
    // Skippable waits always carry the warning with their own title and text, and report
    // WAITING_SKIPPABLE each cycle.
    return waitLoop(predicate, {abortable, true, true, title, text},
                    VpnStartupProgress(m_parameters, key, VpnStartupProgress::WAITING_SKIPPABLE));
}

void StartupWaits::reportProgress(const QString &key, VpnStartupProgress::ProgressState state) const
{
    m_frontend.onVpnStartupProgress(VpnStartupProgress(m_parameters, key, state));
}
