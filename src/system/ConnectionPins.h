#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>

class HostRoutes;
class OuterNetwork;

// The host routes of one connection: its parts (the engine's remote, its
// transport, the tunnel's script) pin and release their hosts through it, as
// RecordedHostPins does, the record written first as always; when it goes,
// with its connection, it releases in one wave every host still pinned, so no
// route that the connection pinned outlives it, whichever part forgot it. The
// start-up makes one before the connection's handlers and hands it to each
// part that pins; the connection's process holds it, and the parts use it
// while its engine runs. Each change of its hosts is told (changed()).
class ConnectionPins : public QObject
{
    Q_OBJECT

public:
    explicit ConnectionPins(HostRoutes &hostRoutes);
    ~ConnectionPins() override;

    void pin(const QHostAddress &host);
    void release(const QHostAddress &host);
    // Each host as above, recorded in one write and routed in one wave.
    void pin(const QList<QHostAddress> &hosts);
    void release(const QList<QHostAddress> &hosts);
    // Routes its hosts again through the current gateway, as
    // RecordedHostPins::repin does: after a change of the network under them.
    void repin();
    // Pins again each of its hosts whose pin `now` shows lost, through the
    // way `now` gives it: a host route through another way is removed
    // first, one that is gone only added, so that the host is back the
    // sooner.
    void pinAgain(const OuterNetwork &now);

    // A host given by name (the engine's first peer), looked up by the
    // start-up through the network's own name servers before the
    // connection's took over: pinned as any, and its address kept for the
    // part that reaches it by that name.
    void pinNamed(const QString &name, const QHostAddress &address);
    // The address pinned for `name`; null when none was.
    QHostAddress namedHost(const QString &name) const;
    // The names pinned so.
    QStringList names() const { return m_named.keys(); }

    // Pinned and not released since, first pinned first.
    const QList<QHostAddress> &hosts() const { return m_hosts; }

signals:
    // A host pinned or released; told before a pinned host's route is added.
    void changed();

private:
    // Adds `hosts` to the connection's own, or takes them out; a change is told.
    void take(const QList<QHostAddress> &hosts);
    void drop(const QList<QHostAddress> &hosts);

    HostRoutes &m_hostRoutes;
    QList<QHostAddress> m_hosts;
    QHash<QString, QHostAddress> m_named;
};
