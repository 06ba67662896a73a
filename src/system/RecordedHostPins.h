#pragma once

#include <QHostAddress>
#include <QList>
#include <QStringList>

class HostRoutes;

// The host routes that keep a VPN server, a proxy or a name server reachable
// outside the tunnel. As the DNS stack records its stages, each host is
// recorded in the preferences ("routes/pinned-hosts") before its route is
// added and forgotten only after the route is removed: a run that ends
// without its own shutdown leaves the record behind, and the clean-up run and
// the next start remove every recorded route. A connection's parts pin
// through the connection's own (ConnectionPins), which releases at its end
// whatever they did not. An address never set has no route: it is neither
// routed nor recorded.
class RecordedHostPins
{
public:
    // The hosts recorded in one write and routed in one wave, through
    // `gateway` when it is given (HostRoutes::protectHostsThrough).
    static void pin(HostRoutes &hostRoutes, const QList<QHostAddress> &hosts,
                    const QHostAddress &gateway = QHostAddress());
    static void release(HostRoutes &hostRoutes, const QList<QHostAddress> &hosts);
    // Removes the route of every recorded host, then the record.
    static void releaseAll(HostRoutes &hostRoutes);
    // Routes the hosts again through the current gateway, the old routes
    // removed first: the kernel drops them with the link they went over, and
    // the gateway they name may be gone. A host the record lacks is recorded
    // before; a record that holds them all is not written.
    static void repin(HostRoutes &hostRoutes, const QList<QHostAddress> &hosts,
                      const QHostAddress &gateway = QHostAddress());

private:
    static QList<QHostAddress> recordedHosts();
    static QList<QHostAddress> unrecorded(const QList<QHostAddress> &hosts);
    // Adds `hosts` to the record or takes them out; on disk when this returns.
    static void record(const QList<QHostAddress> &hosts, bool pinned);
};
