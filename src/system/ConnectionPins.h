#pragma once

#include <QHostAddress>
#include <QList>

class OsAbstraction;

// The host routes of one connection. While it lives, every host pinned or
// released through PinnedHostRoutes on its system layer is pinned or released
// for it, the record written first as always; when it goes, with its
// connection, it releases in one wave every host still pinned, so no route
// that the connection pinned outlives it, whichever part forgot it. The start-up
// makes one before the engine starts and the connection's process holds it;
// one connection runs at a time, and the one made last takes the pins. Each
// change of its hosts is told (OsAbstraction::connectionPinsChanged).
class ConnectionPins
{
public:
    explicit ConnectionPins(OsAbstraction &os);
    ~ConnectionPins();
    ConnectionPins(const ConnectionPins &) = delete;
    ConnectionPins &operator=(const ConnectionPins &) = delete;

    // Pinned and not released since, first pinned first.
    const QList<QHostAddress> &hosts() const { return m_hosts; }

private:
    friend class PinnedHostRoutes;
    void pinned(const QList<QHostAddress> &hosts);
    void released(const QList<QHostAddress> &hosts);

    OsAbstraction &m_os;
    QList<QHostAddress> m_hosts;
};
