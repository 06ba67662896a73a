#pragma once

#include "system/NetworkNotices.h"
#include "system/OuterNetwork.h"
#include "system/OuterNetworkWatcher.h"

#include <QHostAddress>
#include <QList>
#include <QScopedPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <vector>

class ContinueSignal;
class QSocketNotifier;

// The watcher over the system's notices of links, addresses and routes
// (NetworkNotices), its wake notice (WakeNotices) and the process's own
// continue after a stop (ContinueSignal), as OuterNetworkWatcher tells.
//
// A notice that cannot concern a way (another interface's, a route that
// leads to none of the hosts) is dropped at once and costs no read of the
// network; the system's own filter keeps most of them from even waking the
// client. Any notice at all has the clocks compared: a sleep shows there
// when nothing else tells of it. A notice that may concern a way asks for a
// look. A notice of a way itself (its link, its addresses, a default route)
// or a wake has the network read at once: once it holds a way to each host
// that differs from the last look's (or a way's link went down meanwhile,
// or the machine slept), the network's own notices have said what the
// change is, and the look is now. Else the look comes once the burst
// settled: SETTLE_MS without another, or MAX_SETTLE_MS after its first
// notice for a burst that never settles (a renewal of the same way, or a way
// gone, told once the notices stop). A way's link gone down counts at the
// look even when it is back by then: the kernel dropped the routes over it,
// the pins among them, without a notice of their own. A stop's continue
// reads the notices that waited first.
// A notice of a host's own route has the pins looked at once besides: a pin
// deleted or replaced while the ways stay is told at once (PinLost), no
// sooner than PIN_SPACING_MS after the last such look while they keep
// coming (a storm of them); anything else waits for the burst's look.
class SystemOuterNetworkWatcher : public OuterNetworkWatcher
{
    Q_OBJECT

public:
    static constexpr int SETTLE_MS = 300;
    static constexpr int MAX_SETTLE_MS = 2000;
    static constexpr int PIN_SPACING_MS = 20;
    // Slept longer than this since the clocks were last compared: a sleep.
    static constexpr qint64 SLEEP_MS = 1000;

    // What the watcher asks of the system, as plain calls a test can answer.
    struct Notices
    {
        std::function<int()> open;
        std::function<bool(int descriptor, const std::vector<std::uint32_t> &hosts)> watch;
        std::function<NetworkNotices::Pending(int descriptor)> read;
        std::function<void(int descriptor)> close;
    };
    struct Wakes
    {
        std::function<int()> open;
        std::function<bool(int descriptor)> read;
        std::function<void(int descriptor)> close;
    };
    struct System
    {
        // The hosts its connection pinned.
        std::function<QList<QHostAddress>()> hosts;
        // The kernel's IPv4 routes; throws RoutingTableIPv4Exception.
        std::function<QList<Route4Entry>()> routes;
        ServerWay::LinkReader link;
        Notices notices;
        Wakes wakes;
        // Milliseconds of a steady clock, and those the machine slept since it started.
        std::function<qint64()> steadyMs;
        std::function<qint64()> sleptMs;
    };
    // The system's own, for the hosts `hosts` names.
    static System system(std::function<QList<QHostAddress>()> hosts);

    explicit SystemOuterNetworkWatcher(System system, QObject *parent = nullptr);
    ~SystemOuterNetworkWatcher() override;

    void start() override;
    void stop() override;

    // Its connection pinned or released a host: its way is watched
    // from now on (before its route is added, so that the route's own
    // notices come).
    void hostsChanged();
    // A notice asked for a look that is still to come.
    bool hasLookPending() const { return m_burstStart >= 0; }

private:
    void openSources();
    void closeNotices();
    void closeWakes();
    void readNotices();
    void readWakes();
    void continued();
    // A sleep or a stop showed: the first sign of one is its time.
    void wokeNow();
    // Anything reached the client: a sleep since the clocks were last compared shows now.
    void compareClocks();
    // Notes a way's link gone down, too.
    bool concernsTheWays(const NetworkNotices::Pending &pending);
    bool mayLeadToAHost(const NetworkNotices::Route &route) const;
    bool touchesAPin(const NetworkNotices::Pending &pending) const;
    void lookAtPinsSoon();
    void pinLookDue();
    // Tells a pin lost while the ways stay; leaves the rest to the burst's look.
    void lookAtPins();
    void watchHosts();
    void lookLater();
    void settle();
    // Whether the steady clock reached `at`; if not, `timer` wakes the watcher then.
    bool isDue(QTimer &timer, qint64 at) const;
    void look();
    void lookAt(const OuterNetwork &now);
    // The network now, for the hosts pinned now; false, logged, when it cannot be read.
    bool readNetwork(OuterNetwork &network);

    System m_system;
    bool m_watching = false;
    int m_notices = -1;
    QScopedPointer<QSocketNotifier> m_noticeNotifier;
    int m_wakes = -1;
    QScopedPointer<QSocketNotifier> m_wakeNotifier;
    QScopedPointer<ContinueSignal> m_continue;
    QList<QHostAddress> m_hosts;
    // The network at the last look.
    OuterNetwork m_network;
    qint64 m_slept = 0;
    QTimer m_settle;
    // The burst under way: its first notice, and when to look (steady
    // milliseconds); -1 between bursts.
    qint64 m_burstStart = -1;
    qint64 m_lookAt = -1;
    // What the burst showed meanwhile: a way's link gone down, a sleep.
    bool m_linkDropped = false;
    bool m_woke = false;
    // A notice of a way itself (its link, its addresses, a default route, notices lost).
    bool m_wayNoticed = false;
    qint64 m_wokeAt = -1;
    QTimer m_pinLook;
    // The last look at the pins, and when the next is due (steady
    // milliseconds); -1 before any.
    qint64 m_lastPinLook = -1;
    qint64 m_pinLookAt = -1;
};
