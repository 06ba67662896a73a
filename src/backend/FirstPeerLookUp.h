#pragma once

#include <QDnsLookup>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class ConnectionPins;

// One look-up of the connection's first peer given by name (a proxy) through
// the name servers of the network the connection is on now
// (NetworkNameServers), not the system's, which are the connection's own,
// behind its black holes: their host routes stand among the connection's
// meanwhile. The servers are asked in turn until one answers with an IPv4
// address, all within LIMIT_MS. It ends with its context.
class FirstPeerLookUp : public QObject
{
    Q_OBJECT

public:
    static constexpr int LIMIT_MS = 5000;
    // The name's IPv4 address, null when none was found.
    using Done = std::function<void(const QHostAddress &address)>;

    // Looks `name` up; `done` hears the answer from the event loop, unless
    // `context` ends first.
    static void start(ConnectionPins &pins, const QString &name, QObject *context, Done done);

private:
    FirstPeerLookUp(ConnectionPins &pins, const QString &name, QObject *context, Done done);
    void askNext();
    void answered();
    void finish(const QHostAddress &address);

    ConnectionPins &m_pins;
    const QString m_name;
    Done m_done;
    QList<QHostAddress> m_servers;
    // The servers pinned for the look-up, released after it.
    QList<QHostAddress> m_pinned;
    QPointer<QDnsLookup> m_asking;
    QTimer m_limit;
};
