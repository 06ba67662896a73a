#include "system/RecordedHostPins.h"

#include "prefs/Settings.h"
#include "system/HostRoutes.h"
#include "system/SystemLogging.h"

#include <QDebug>

namespace {
// An address never set (a transport's server before the engine asked for
// its remote, a gateway the tunnel's script was not given) has no route to
// add or remove: the helper would only refuse the run.
QList<QHostAddress> routable(const QList<QHostAddress> &hosts)
{
    QList<QHostAddress> result;
    for (const QHostAddress &host : hosts) {
        if (!host.isNull())
            result << host;
    }
    return result;
}
} // namespace

void RecordedHostPins::pin(HostRoutes &hostRoutes, const QList<QHostAddress> &hosts, const QHostAddress &gateway)
{
    const QList<QHostAddress> routes = routable(hosts);
    if (routes.isEmpty())
        return;
    record(routes, true);
    hostRoutes.protectHostsThrough(routes, gateway);
}

void RecordedHostPins::release(HostRoutes &hostRoutes, const QList<QHostAddress> &hosts)
{
    const QList<QHostAddress> routes = routable(hosts);
    if (routes.isEmpty())
        return;
    hostRoutes.releaseHosts(routes);
    record(routes, false);
}

QList<QHostAddress> RecordedHostPins::recordedHosts()
{
    QList<QHostAddress> hosts;
    for (const QString &text : Settings().pinnedHostRoutes()) {
        const QHostAddress host(text);
        if (!host.isNull())
            hosts << host;
    }
    return hosts;
}

QList<QHostAddress> RecordedHostPins::unrecorded(const QList<QHostAddress> &hosts)
{
    const QList<QHostAddress> recorded = recordedHosts();
    QList<QHostAddress> result;
    for (const QHostAddress &host : hosts) {
        if (!recorded.contains(host))
            result << host;
    }
    return result;
}

void RecordedHostPins::releaseAll(HostRoutes &hostRoutes)
{
    Settings settings;
    // Nothing recorded, nothing to write: a start would replace the file for naught.
    if (settings.pinnedHostRoutes().isEmpty())
        return;
    const QList<QHostAddress> hosts = recordedHosts();
    if (!hosts.isEmpty()) {
        qCDebug(lcSystem) << "Removing pinned host routes" << hosts;
        hostRoutes.releaseHosts(hosts);
    }
    settings.setPinnedHostRoutes(QStringList());
    settings.sync();
}

void RecordedHostPins::repin(HostRoutes &hostRoutes, const QList<QHostAddress> &hosts, const QHostAddress &gateway)
{
    const QList<QHostAddress> routes = routable(hosts);
    if (routes.isEmpty())
        return;
    qCDebug(lcSystem) << "Pinning host routes again through the current gateway" << routes;
    record(unrecorded(routes), true);
    hostRoutes.releaseHosts(routes);
    hostRoutes.protectHostsThrough(routes, gateway);
}

void RecordedHostPins::record(const QList<QHostAddress> &changed, bool pinned)
{
    Settings settings;
    QStringList hosts = settings.pinnedHostRoutes();
    const QStringList stored = hosts;
    for (const QHostAddress &host : changed) {
        const QString text = host.toString();
        // One route per destination: pinning it twice still leaves one to remove.
        hosts.removeAll(text);
        if (pinned)
            hosts << text;
    }
    // Every write of the record reaches the disk before it returns, so what
    // the store holds is on disk already: the same bytes again would cost a
    // disk write and guard nothing more (the tunnel's script pins the server
    // that its remote pinned a moment before).
    if (hosts == stored)
        return;
    settings.setPinnedHostRoutes(hosts);
    settings.sync();
}
