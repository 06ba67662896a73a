#pragma once

#include "system/OuterNetworkChange.h"

#include <QObject>

// Tells a connection what a change of the network outside the tunnel means
// for it. This one never does: the watcher of a system layer without notices.
//
// What a watcher tells, from start() until stop():
// - It follows the way to each host its connection pinned (ConnectionPins:
//   the VPN server, a proxy's server; while it pinned none, the way of the
//   default route) as the client pins it (ServerWay): the default route
//   the pins go through (gateway, interface, source address), the link
//   under it, and whether the host route the kernel takes there is the
//   client's pin.
// - One report per burst of the system's notices, with the network as it
//   ended (OuterNetworkChange): at once when the notices made a new way or
//   the machine woke, else once the burst settled; a pin lost while the
//   ways stay is told at once besides:
//   - WayChanged: pin the hosts again, then start the engine's session again.
//     Also once the ways are back after Unusable.
//   - Resumed: after a sleep or a stop of the client, the ways as they
//     were: pin again a pin lost; start the engine's session again only if
//     it did not survive.
//   - PinLost: the ways are as they were but a pin went (a renewal of the
//     same address and gateway, notices the system lost, a host route
//     deleted by someone or put through another gateway or interface): pin
//     the hosts again; the session goes on.
//   - Unusable: no route to a pinned host, or its link is down: wait. Told
//     once when the ways go.
//   Nothing for a change that leaves every way and pin as it was (another
//   address on the way's interface, another interface, an unrelated route,
//   an MTU, IPv6), nor for the client's own routes.
//   OuterNetworkChange::woke() tells, with any kind, that the machine slept
//   or the client stood still meanwhile.
// - Its base is the network at start(), then the network at each look; at
//   start() nothing is told, whatever the network is then. A host the
//   connection pins or releases later is watched from then on.
// - Notices lost by the system are no end of watching: the network and the
//   pins are read afresh.
// - A report is a direct signal from the event loop; its receiver may pin
//   and restart at once: the notices of its own pins are looked at like any,
//   and find the way as it was.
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
    void changed(const OuterNetworkChange &change);
};
