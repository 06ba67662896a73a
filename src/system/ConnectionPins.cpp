#include "system/ConnectionPins.h"

#include "system/OsAbstraction.h"
#include "system/PinnedHostRoutes.h"
#include "system/SystemLogging.h"

#include <QDebug>

ConnectionPins::ConnectionPins(OsAbstraction &os)
    : m_os(os)
{
    m_os.m_connectionPins = this;
    emit m_os.connectionPinsChanged();
}

ConnectionPins::~ConnectionPins()
{
    if (m_os.m_connectionPins == this) {
        m_os.m_connectionPins = nullptr;
        emit m_os.connectionPinsChanged();
    }
    if (m_hosts.isEmpty())
        return;
    qCDebug(lcSystem) << "The connection ended: releasing the host routes it still held" << m_hosts;
    PinnedHostRoutes::release(m_os, m_hosts);
}

void ConnectionPins::pinned(const QList<QHostAddress> &hosts)
{
    const int before = m_hosts.size();
    for (const QHostAddress &host : hosts) {
        // One route per destination, as in the record.
        if (!host.isNull() && !m_hosts.contains(host))
            m_hosts << host;
    }
    if (m_hosts.size() != before)
        emit m_os.connectionPinsChanged();
}

void ConnectionPins::released(const QList<QHostAddress> &hosts)
{
    const int before = m_hosts.size();
    for (const QHostAddress &host : hosts)
        m_hosts.removeAll(host);
    if (m_hosts.size() != before)
        emit m_os.connectionPinsChanged();
}
