/*
 * Watches the system's link, address and route notices, its wake notices and the process's
 * continue after a stop, and emits changed with an OuterNetworkChange when the network read
 * differs from the last look's. Every system call goes through the System bundle of functions, so
 * a test can answer each one. Notices pass through concernsTheWays and touchesAPin, which choose
 * between a look at once, a look once the burst settles on m_settle, and a pin look spaced by
 * PIN_SPACING_MS on m_pinLook. stop resets all burst state and closes every descriptor, and start
 * begins afresh.
 */
#include "system/SystemOuterNetworkWatcher.h"

#include "core/SteadyClock.h"

#include "system/ContinueSignal.h"
#include "system/RoutingTableIPv4.h"
#include "system/RoutingTableIPv4Exception.h"
#include "system/SystemLogging.h"
#include "system/WakeNotices.h"

#include <QDebug>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

SystemOuterNetworkWatcher::System SystemOuterNetworkWatcher::system(std::function<QList<QHostAddress>()> hosts)
{
    // The default bundle: routes from the kernel routing table, ServerWay's link reader,
    // NetworkNotices and WakeNotices for the descriptors, and the slept time widened to qint64.
    return {std::move(hosts),
            [] { return RoutingTableIPv4().getRoutes4().entries(); },
            ServerWay::systemLink,
            {NetworkNotices::open, NetworkNotices::watch, NetworkNotices::read, NetworkNotices::close},
            {WakeNotices::open, WakeNotices::read, WakeNotices::close},
            steadyMilliseconds,
            [] { return qint64(WakeNotices::sleptMs()); }};
}

SystemOuterNetworkWatcher::SystemOuterNetworkWatcher(System system, QObject *parent)
    : OuterNetworkWatcher(parent)
    , m_system(std::move(system))
{
    // Both timers fire once; isDue restarts them for as long as the steady clock has not reached
    // their target.
    m_settle.setSingleShot(true);
    connect(&m_settle, &QTimer::timeout, this, &SystemOuterNetworkWatcher::settle);
    m_pinLook.setSingleShot(true);
    connect(&m_pinLook, &QTimer::timeout, this, &SystemOuterNetworkWatcher::pinLookDue);
}

SystemOuterNetworkWatcher::~SystemOuterNetworkWatcher()
{
    stop();
}

void SystemOuterNetworkWatcher::start()
{
    // Stopping first lets start be called again: the old descriptors close, and no burst from an
    // earlier watch carries over.
    stop();
    m_watching = true;
    m_hosts = m_system.hosts();
    // Listening before the first look: nothing between the two goes unseen.
    openSources();
    // An unreadable network leaves an empty OuterNetwork as the last look, and the first readable
    // look is compared against it.
    if (!readNetwork(m_network))
        m_network = OuterNetwork();
    // The baseline for compareClocks, so only sleep after this point counts.
    m_slept = m_system.sleptMs();
    qCDebug(lcSystem).noquote() << "Watching the outer network:" << m_network.toString();
}

void SystemOuterNetworkWatcher::stop()
{
    m_watching = false;
    closeNotices();
    closeWakes();
    m_continue.reset();
    // Pending looks and pin looks are dropped, and the -1 markers make the next notice start a
    // fresh burst and take its first pin look at once.
    m_settle.stop();
    m_pinLook.stop();
    m_lastPinLook = -1;
    m_burstStart = -1;
    m_linkDropped = false;
    m_wayNoticed = false;
    m_woke = false;
}

void SystemOuterNetworkWatcher::openSources()
{
    // A negative descriptor means this source is unavailable; the watcher keeps running on the
    // other sources and on compareClocks.
    m_notices = m_system.notices.open();
    if (m_notices < 0) {
        qCWarning(lcSystem) << "No notices of network changes:" << std::strerror(errno);
    } else {
        // The hosts' filter is set as soon as the descriptor opens; watchHosts does nothing while
        // m_notices is negative.
        watchHosts();
        m_noticeNotifier.reset(new QSocketNotifier(m_notices, QSocketNotifier::Read));
        connect(m_noticeNotifier.data(), &QSocketNotifier::activated, this, &SystemOuterNetworkWatcher::readNotices);
    }
    m_wakes = m_system.wakes.open();
    if (m_wakes < 0) {
        qCWarning(lcSystem) << "No notice of a wake; the clocks tell a sleep at the next notice:"
                            << std::strerror(errno);
    } else {
        m_wakeNotifier.reset(new QSocketNotifier(m_wakes, QSocketNotifier::Read));
        connect(m_wakeNotifier.data(), &QSocketNotifier::activated, this, &SystemOuterNetworkWatcher::readWakes);
    }
    // The continue signal is set up on each start, whether or not the other two sources opened.
    m_continue.reset(new ContinueSignal);
    connect(m_continue.data(), &ContinueSignal::continued, this, &SystemOuterNetworkWatcher::continued);
}

void SystemOuterNetworkWatcher::closeNotices()
{
    m_noticeNotifier.reset();
    if (m_notices >= 0)
        m_system.notices.close(m_notices);
    // -1 marks the source closed, and watchHosts and continued check for it before using the
    // descriptor.
    m_notices = -1;
}

void SystemOuterNetworkWatcher::closeWakes()
{
    m_wakeNotifier.reset();
    if (m_wakes >= 0)
        m_system.wakes.close(m_wakes);
    m_wakes = -1;
}

void SystemOuterNetworkWatcher::hostsChanged()
{
    // Before start or after stop, nothing is fetched here; start reads the hosts itself.
    if (!m_watching)
        return;
    m_hosts = m_system.hosts();
    watchHosts();
}

void SystemOuterNetworkWatcher::watchHosts()
{
    if (m_notices < 0)
        return;
    // Only IPv4 hosts go to the filter, as 32-bit addresses; IPv6 hosts are left out, and an empty
    // list is still passed on.
    std::vector<std::uint32_t> hosts;
    for (const QHostAddress &host : m_hosts) {
        if (host.protocol() == QAbstractSocket::IPv4Protocol)
            hosts.push_back(host.toIPv4Address());
    }
    // A failed narrowing is only logged, because concernsTheWays still drops the notices that do
    // not matter.
    if (!m_system.notices.watch(m_notices, hosts))
        qCDebug(lcSystem) << "Every route notice comes: the system cannot narrow them:" << std::strerror(errno);
}

void SystemOuterNetworkWatcher::readNotices()
{
    const NetworkNotices::Pending pending = m_system.notices.read(m_notices);
    // What the notices show first: a look a sleep calls for sees it.
    const bool concerns = concernsTheWays(pending);
    // The clocks are compared after concernsTheWays, so m_linkDropped and m_wayNoticed are already
    // set when a detected sleep calls lookLater.
    compareClocks();
    if (pending.overrun)
        qCInfo(lcSystem) << "The system lost network notices: reading the network and the pins afresh";
    if (concerns)
        lookLater();
    if (touchesAPin(pending))
        lookAtPinsSoon();
    // A broken descriptor is closed only after the notices it still gave have been handled.
    if (pending.broken) {
        qCWarning(lcSystem) << "The network notices failed; only a wake or a stop is told now";
        closeNotices();
    }
}

void SystemOuterNetworkWatcher::readWakes()
{
    // A failed read closes the wake source, but the clocks are still compared for this wake.
    if (!m_system.wakes.read(m_wakes)) {
        qCWarning(lcSystem) << "The wake notices failed; the clocks tell a sleep at the next notice";
        closeWakes();
    }
    // Also when the time was set: the clocks tell whether the machine slept.
    compareClocks();
}

void SystemOuterNetworkWatcher::continued()
{
    qCInfo(lcSystem) << "The client went on after a stop";
    // The stop counts like a sleep: m_woke is passed to OuterNetworkChange::between at the next
    // lookAt.
    wokeNow();
    // What the network told meanwhile waits in the notices: read first, so
    // that the look sees a link that dropped.
    if (m_notices >= 0)
        readNotices();
    compareClocks();
    // Called whatever compareClocks found; with m_woke set, lookLater reads the network at once.
    lookLater();
}

void SystemOuterNetworkWatcher::compareClocks()
{
    const qint64 slept = m_system.sleptMs();
    // E.g. 1500 ms slept now against 200 ms at the last comparison gives 1300, above SLEEP_MS, so
    // it counts as a sleep; a smaller gap only moves the baseline on.
    if (slept - m_slept > SLEEP_MS) {
        qCInfo(lcSystem) << "The machine slept for" << slept - m_slept << "ms";
        wokeNow();
        lookLater();
    }
    m_slept = slept;
}

void SystemOuterNetworkWatcher::wokeNow()
{
    // Only the first sign sets m_wokeAt; later signs keep that earliest time until lookAt clears
    // m_woke.
    if (!m_woke)
        m_wokeAt = m_system.steadyMs();
    m_woke = true;
}

bool SystemOuterNetworkWatcher::concernsTheWays(const NetworkNotices::Pending &pending)
{
    // Lost notices could hide anything, so an overrun concerns the ways on its own.
    bool concerns = pending.overrun;
    for (const NetworkNotices::Link &link : pending.links) {
        if (!m_network.goesOver(link.index))
            continue;
        concerns = true;
        // A way's link that is not running marks a drop, and the mark stays until lookAt even if
        // the link comes back.
        m_linkDropped = m_linkDropped || !link.running;
    }
    concerns =
        concerns
        || std::any_of(pending.addresses.cbegin(), pending.addresses.cend(),
                       [this](unsigned index) { return m_network.goesOver(index); })
        || std::any_of(pending.routes.cbegin(), pending.routes.cend(), [this](const NetworkNotices::Route &route) {
               // A default route counts as a notice of a way only where it may lead to a host.
               return route.prefixLength == 0 && mayLeadToAHost(route);
           });
    // Beyond those, only the hosts' own routes, which leave the ways be.
    m_wayNoticed = m_wayNoticed || concerns;
    // Non-default routes to a host still ask for a look, but they do not set m_wayNoticed, so they
    // cause no immediate read.
    return concerns
           || std::any_of(pending.routes.cbegin(), pending.routes.cend(),
                          [this](const NetworkNotices::Route &route) { return mayLeadToAHost(route); });
}

bool SystemOuterNetworkWatcher::mayLeadToAHost(const NetworkNotices::Route &route) const
{
    // With no hosts, ServerWay::mayLeadTo decides with a null address.
    if (m_hosts.isEmpty())
        return ServerWay::mayLeadTo(route.destination, route.prefixLength, QHostAddress());
    return std::any_of(m_hosts.cbegin(), m_hosts.cend(), [&route](const QHostAddress &host) {
        return ServerWay::mayLeadTo(route.destination, route.prefixLength, host);
    });
}

bool SystemOuterNetworkWatcher::touchesAPin(const NetworkNotices::Pending &pending) const
{
    // Of the routes that may lead to a host, all but the default routes are the hosts' own.
    return std::any_of(pending.routes.cbegin(), pending.routes.cend(), [this](const NetworkNotices::Route &route) {
        return route.prefixLength != 0 && mayLeadToAHost(route);
    });
}

void SystemOuterNetworkWatcher::lookAtPinsSoon()
{
    // While a pin look is waiting, further host-route notices join it.
    if (m_pinLook.isActive())
        return;
    const qint64 now = m_system.steadyMs();
    // The first pin look is due now and each later one at the last plus PIN_SPACING_MS, e.g. a
    // last look at 500 gives 520; pinLookDue then looks at once or arms m_pinLook.
    m_pinLookAt = m_lastPinLook < 0 ? now : m_lastPinLook + PIN_SPACING_MS;
    pinLookDue();
}

void SystemOuterNetworkWatcher::pinLookDue()
{
    if (isDue(m_pinLook, m_pinLookAt))
        lookAtPins();
}

void SystemOuterNetworkWatcher::lookAtPins()
{
    m_pinLook.stop();
    // The time is recorded even when the look is skipped below, so the spacing still holds.
    m_lastPinLook = m_system.steadyMs();
    // A link that dropped or a sleep has the burst's look pin them with the rest.
    if (m_linkDropped || m_woke)
        return;
    OuterNetwork now;
    if (!readNetwork(now))
        return;
    // Compared with no drop and no wake, and m_network is left as the last full look's, so only a
    // lost pin is told here.
    const std::optional<OuterNetworkChange> change = OuterNetworkChange::between(m_network, now, false, false);
    if (change && change->kind() == OuterNetworkChange::Kind::PinLost) {
        qCInfo(lcSystem).noquote() << "A pin is lost:" << now.toString();
        emit changed(*change);
    }
}

void SystemOuterNetworkWatcher::lookLater()
{
    // Once the notices of a way or a wake made the way that a change or a
    // wake calls for, nothing more is awaited: the look is now. A way as it
    // was waits for the burst to settle (a pin it cost is the pins' look's).
    OuterNetwork now;
    // The network is read only after a notice of a way or a wake, so a storm of host-route notices
    // costs no reads.
    const bool read = (m_wayNoticed || m_woke) && readNetwork(now);
    // Read for the notices so far: within a burst only a new notice of a way
    // reads the network again (a storm of host-route notices does not).
    m_wayNoticed = false;
    // An immediate look needs a usable network plus a reason: a dropped link, a sleep, no usable
    // network before, or different ways; otherwise the settle timer decides.
    if (read && now.isUsable() && (m_linkDropped || m_woke || !m_network.isUsable() || !now.hasSameWaysAs(m_network))) {
        lookAt(now);
        return;
    }
    const qint64 at = m_system.steadyMs();
    if (m_burstStart < 0)
        m_burstStart = at;
    // E.g. a burst starting at 1000 with notices at 1000 and 2900 looks at 1300 after the first,
    // then at min(3200, 3000) = 3000, so an unsettled burst still ends by MAX_SETTLE_MS.
    m_lookAt = std::min(at + SETTLE_MS, m_burstStart + MAX_SETTLE_MS);
    // Clamped at zero once the maximum has passed, so the timer fires at once.
    m_settle.start(int(std::max<qint64>(0, m_lookAt - at)));
}

void SystemOuterNetworkWatcher::settle()
{
    if (isDue(m_settle, m_lookAt))
        look();
}

// The timers only wake the watcher; the clock decides whether what they wait for is due.
bool SystemOuterNetworkWatcher::isDue(QTimer &timer, qint64 at) const
{
    const qint64 now = m_system.steadyMs();
    if (now >= at)
        return true;
    // A timer that fired early restarts for the milliseconds that remain.
    timer.start(int(at - now));
    return false;
}

void SystemOuterNetworkWatcher::look()
{
    OuterNetwork now;
    if (readNetwork(now))
        lookAt(now);
    else
        m_burstStart = -1;
}

void SystemOuterNetworkWatcher::lookAt(const OuterNetwork &now)
{
    m_settle.stop();
    m_burstStart = -1;
    // The flags go into between before they are cleared, and m_network is replaced only
    // afterwards, so the change is measured against the previous look.
    const std::optional<OuterNetworkChange> change = OuterNetworkChange::between(m_network, now, m_linkDropped, m_woke);
    m_linkDropped = false;
    m_wayNoticed = false;
    m_woke = false;
    m_network = now;
    if (change) {
        qCInfo(lcSystem).noquote() << "The outer network changed:" << change->toString();
        // A change marked woke carries the time of the first sign of the sleep or stop.
        emit changed(change->woke() ? change->withWokeAt(m_wokeAt) : *change);
    } else {
        qCDebug(lcSystem).noquote() << "The outer network settled as it was:" << now.toString();
    }
}

bool SystemOuterNetworkWatcher::readNetwork(OuterNetwork &network)
{
    // The hosts are fetched again, so the read covers any host pinned since the last call.
    m_hosts = m_system.hosts();
    try {
        network = OuterNetwork::of(m_hosts, m_system.routes(), m_system.link, m_network);
        return true;
    } catch (const RoutingTableIPv4Exception &failure) {
        qCWarning(lcSystem).noquote() << "The outer network cannot be read:" << failure.text();
        return false;
    }
}
