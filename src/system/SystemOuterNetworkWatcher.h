#pragma once

#include "system/ClockGapWatch.h"
#include "system/OuterNetwork.h"
#include "system/OuterNetworkWatcher.h"

#include <QElapsedTimer>
#include <QScopedPointer>
#include <QTimer>

class QSocketNotifier;

// The system's notices of routes, links and addresses (NetworkNotices) and
// its wake, with the client's own clock for a sleep no notice reports. Each
// notice only asks for a look: the network is read and compared with the last
// one reported, so that the client's own changes (the tunnel's interface, its
// routes, black holes, pinned host routes) pass unreported; once a burst of
// notices settled, a change seen at any look of it is reported, with the
// network as it ended. The outer interface's link gone down or an address of
// it gone counts even when all is back by then: the kernel dropped the host
// routes over it.
class SystemOuterNetworkWatcher : public OuterNetworkWatcher
{
    Q_OBJECT

public:
    // Quiet time that ends a burst, and the longest a burst is waited for.
    static constexpr int SETTLE_MS = 300;
    static constexpr int MAX_SETTLE_MS = 2000;

    explicit SystemOuterNetworkWatcher(QObject *parent = nullptr);
    ~SystemOuterNetworkWatcher() override;

    void start() override;
    void stop() override;

signals:
    // A burst of notices settled and the network was read again, whether it
    // changed or not.
    void settled();

private:
    void readNotices();
    // A notice or a gap of the clock: look again once the burst settled.
    void lookLater();
    void settle();
    // The network now; false, logged, when it cannot be read.
    bool readNetwork(OuterNetwork &network) const;
    void closeNotices();

    int m_descriptor = -1;
    QScopedPointer<QSocketNotifier> m_notifier;
    QTimer m_settle;
    QElapsedTimer m_burst;
    ClockGapWatch m_clock;
    OuterNetwork m_network;
    bool m_woke = false;
    // A look during the burst found the network other than reported.
    bool m_changedMeanwhile = false;
};
