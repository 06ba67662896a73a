#include "system/ConnectionPins.h"

#include "system/OuterNetwork.h"
#include "system/RecordedHostPins.h"
#include "system/SystemLogging.h"

#include <QDebug>

ConnectionPins::ConnectionPins(HostRoutes &hostRoutes)
    : m_hostRoutes(hostRoutes)
{
}

ConnectionPins::~ConnectionPins()
{
    if (m_hosts.isEmpty())
        return;
    qCDebug(lcSystem) << "The connection ended: releasing the host routes it still held" << m_hosts;
    RecordedHostPins::release(m_hostRoutes, m_hosts);
}

void ConnectionPins::pin(const QHostAddress &host)
{
    pin(QList<QHostAddress> {host});
}

void ConnectionPins::release(const QHostAddress &host)
{
    release(QList<QHostAddress> {host});
}

void ConnectionPins::pin(const QList<QHostAddress> &hosts)
{
    // Told first: a watcher of the hosts' ways then hears the new route's own notices.
    take(hosts);
    RecordedHostPins::pin(m_hostRoutes, hosts);
}

void ConnectionPins::release(const QList<QHostAddress> &hosts)
{
    RecordedHostPins::release(m_hostRoutes, hosts);
    drop(hosts);
}

void ConnectionPins::repin()
{
    RecordedHostPins::repin(m_hostRoutes, m_hosts);
}

void ConnectionPins::pinNamed(const QString &name, const QHostAddress &address)
{
    m_named.insert(name, address);
    pin(address);
}

QHostAddress ConnectionPins::namedHost(const QString &name) const
{
    return m_named.value(name);
}

void ConnectionPins::pinAgain(const OuterNetwork &now)
{
    // Through the way each host goes, which the watcher keeps while it works;
    // the hosts alike in one record and one helper wave.
    QMap<QPair<bool, QString>, QList<QHostAddress>> alike;
    for (const ServerWay &way : now.ways()) {
        if (!way.isPinned() && m_hosts.contains(way.host()))
            alike[{way.isHostRouted(), way.gateway().toString()}] << way.host();
    }
    for (auto group = alike.cbegin(); group != alike.cend(); ++group) {
        const QHostAddress gateway(group.key().second);
        if (group.key().first)
            RecordedHostPins::repin(m_hostRoutes, group.value(), gateway);
        else
            RecordedHostPins::pin(m_hostRoutes, group.value(), gateway);
    }
}

void ConnectionPins::take(const QList<QHostAddress> &hosts)
{
    const int before = m_hosts.size();
    for (const QHostAddress &host : hosts) {
        // One route per destination, as in the record; an address never set has none.
        if (!host.isNull() && !m_hosts.contains(host))
            m_hosts << host;
    }
    if (m_hosts.size() != before)
        emit changed();
}

void ConnectionPins::drop(const QList<QHostAddress> &hosts)
{
    const int before = m_hosts.size();
    for (const QHostAddress &host : hosts)
        m_hosts.removeAll(host);
    if (m_hosts.size() != before)
        emit changed();
}
