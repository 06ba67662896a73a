#include "system/SystemOuterNetworkWatcher.h"

#include "system/NetworkNotices.h"
#include "system/RoutingTableIPv4Exception.h"
#include "system/SystemLogging.h"

#include <QDebug>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>

SystemOuterNetworkWatcher::SystemOuterNetworkWatcher(QObject *parent)
    : OuterNetworkWatcher(parent)
{
    m_settle.setSingleShot(true);
    connect(&m_settle, &QTimer::timeout, this, &SystemOuterNetworkWatcher::settle);
    connect(&m_clock, &ClockGapWatch::gap, this, [this](qint64 milliseconds) {
        qCInfo(lcSystem) << "The client's clock stood still for" << milliseconds << "ms: a sleep";
        m_woke = true;
        lookLater();
    });
}

SystemOuterNetworkWatcher::~SystemOuterNetworkWatcher()
{
    closeNotices();
}

void SystemOuterNetworkWatcher::start()
{
    stop();
    if (!readNetwork(m_network))
        m_network = OuterNetwork();
    qCDebug(lcSystem).noquote() << "Watching the outer network:" << m_network.toString();
    m_descriptor = NetworkNotices::open();
    if (m_descriptor < 0) {
        qCWarning(lcSystem) << "No notices of network changes:" << std::strerror(errno);
    } else {
        m_notifier.reset(new QSocketNotifier(m_descriptor, QSocketNotifier::Read));
        connect(m_notifier.data(), &QSocketNotifier::activated, this, &SystemOuterNetworkWatcher::readNotices);
    }
    m_clock.start();
}

void SystemOuterNetworkWatcher::stop()
{
    closeNotices();
    m_clock.stop();
    m_settle.stop();
    m_woke = false;
    m_changedMeanwhile = false;
}

void SystemOuterNetworkWatcher::closeNotices()
{
    m_notifier.reset();
    NetworkNotices::close(m_descriptor);
    m_descriptor = -1;
}

void SystemOuterNetworkWatcher::readNotices()
{
    const NetworkNotices::Pending pending = NetworkNotices::read(m_descriptor);
    if (pending.wake) {
        qCInfo(lcSystem) << "The system woke from sleep";
        m_woke = true;
    }
    if (pending.broken) {
        qCWarning(lcSystem) << "The network notices failed; only the clock tells of a sleep now";
        closeNotices();
    }
    if (pending.network) {
        const QString outer = m_network.interface();
        const bool outerDropped = std::any_of(pending.dropped.begin(), pending.dropped.end(),
                                              [&](const auto &name) { return QString::fromStdString(name) == outer; });
        OuterNetwork now;
        if (outerDropped || (readNetwork(now) && now != m_network))
            m_changedMeanwhile = true;
    }
    if (pending.network || pending.wake)
        lookLater();
}

void SystemOuterNetworkWatcher::lookLater()
{
    if (!m_settle.isActive())
        m_burst.start();
    else if (m_burst.elapsed() + SETTLE_MS > MAX_SETTLE_MS)
        return;
    m_settle.start(SETTLE_MS);
}

void SystemOuterNetworkWatcher::settle()
{
    OuterNetwork now;
    if (!readNetwork(now))
        return;
    const bool woke = m_woke;
    const bool differs = m_changedMeanwhile || now != m_network;
    m_woke = false;
    m_changedMeanwhile = false;
    if (differs || woke) {
        qCInfo(lcSystem).noquote() << "The outer network changed:" << m_network.toString() << "->" << now.toString()
                                   << (woke ? "after a sleep" : "");
        m_network = now;
        emit changed(now, woke);
    }
    emit settled();
}

bool SystemOuterNetworkWatcher::readNetwork(OuterNetwork &network) const
{
    try {
        network = OuterNetwork::read(m_network.interface());
        return true;
    } catch (const RoutingTableIPv4Exception &failure) {
        qCWarning(lcSystem).noquote() << "The outer network cannot be read:" << failure.text();
        return false;
    }
}
