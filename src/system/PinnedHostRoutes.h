#pragma once

#include <QHostAddress>
#include <QStringList>

class OsAbstraction;

// The host routes that keep a VPN server or a proxy reachable outside the
// tunnel. As the DNS stack records its stages, each host is recorded in the
// preferences ("routes/pinned-hosts") before its route is added and forgotten
// only after the route is removed: a run that ends without its own shutdown
// leaves the record behind, and the clean-up run and the next start remove
// every recorded route.
class PinnedHostRoutes
{
public:
    static void pin(OsAbstraction &os, const QHostAddress &host);
    static void release(OsAbstraction &os, const QHostAddress &host);
    // Removes the route of every recorded host, then the record.
    static void releaseAll(OsAbstraction &os);
    // Routes every recorded host again through the current gateway, the old
    // routes removed first: the kernel drops them with the link they went
    // over, and the gateway they name may be gone. The record stays as it is.
    static void repinAll(OsAbstraction &os);

private:
    static QList<QHostAddress> recordedHosts();
    // Adds `host` to the record or takes it out; on disk when this returns.
    static void record(const QHostAddress &host, bool pinned);
};
