#pragma once

#include "system/OuterNetwork.h"

#include <QObject>

// Tells when the network outside the tunnel changed (its default route or
// gateway, the outer interface's link or addresses) or the machine woke from
// sleep. This one never does: the watcher of a system layer without notices.
class OuterNetworkWatcher : public QObject
{
    Q_OBJECT

public:
    explicit OuterNetworkWatcher(QObject *parent = nullptr);
    ~OuterNetworkWatcher() override;

    // Watches from the network as it is now on; a second call starts afresh.
    virtual void start();
    virtual void stop();

signals:
    // A burst of changes settled: the network now, and whether the machine
    // woke (or the client stood still) meanwhile. A wake is told even when
    // the network looks as before: what lies beyond it may not be.
    void changed(const OuterNetwork &now, bool woke);
};
