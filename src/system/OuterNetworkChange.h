#pragma once

#include "system/OuterNetwork.h"

#include <QMetaType>
#include <QString>

#include <optional>

// What a change of the network outside the tunnel means for the connection
// (OuterNetworkWatcher tells it): the one thing its engine and host routes
// need now, with the network as it is and whether the machine slept.
class OuterNetworkChange
{
public:
    enum class Kind {
        // No way to a pinned host (no route to it, or its link down): wait
        // for one. Told when the ways go, not again while none is back.
        Unusable,
        // The way to a pinned host changed (another gateway, interface or
        // source address, or its link went down, even if back since), or
        // the ways came back: pin the hosts again through the way now, then
        // start the engine's session again.
        WayChanged,
        // Each way is as it was, but a pin is gone (a renewal of the same
        // address and gateway, notices lost, a host route deleted by someone
        // or put through another gateway or interface):
        // pin the hosts again; the engine's session goes on.
        PinLost,
        // The machine slept or the client stood still, and each way is as
        // it was: what lies beyond may have changed, or the server forgotten
        // the session, or not. Pin again a pin lost; the engine's session is
        // started again only if it shows no life.
        Resumed,
    };

    OuterNetworkChange() = default;
    OuterNetworkChange(Kind kind, const OuterNetwork &now, bool woke);

    // What `now` means after `before`, with what the notices showed
    // meanwhile: a way's link gone down, and a sleep. Nothing when neither a
    // way nor a pin changed and nothing slept.
    static std::optional<OuterNetworkChange> between(const OuterNetwork &before, const OuterNetwork &now,
                                                     bool linkDropped, bool woke);

    Kind kind() const { return m_kind; }
    const OuterNetwork &now() const { return m_now; }
    // The machine slept, or the client stood still, meanwhile.
    bool woke() const { return m_woke; }
    // When the watcher first saw that (steady milliseconds); -1 when unknown.
    qint64 wokeAt() const { return m_wokeAt; }
    OuterNetworkChange withWokeAt(qint64 at) const;
    QString toString() const;

private:
    Kind m_kind = Kind::WayChanged;
    OuterNetwork m_now;
    bool m_woke = false;
    qint64 m_wokeAt = -1;
};

Q_DECLARE_METATYPE(OuterNetworkChange)
