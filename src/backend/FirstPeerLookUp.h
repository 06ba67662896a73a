#pragma once

#include <QDnsLookup>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

class ConnectionPins;

// One look-up of the connection's first peer given by name (a proxy) through
// the name servers of the network the connection is on now
// (NetworkNameServers), not the system's, which are the connection's own,
// behind its black holes: their host routes stand among the connection's
// meanwhile. The servers are asked in turn until one answers with an IPv4
// address, all within LIMIT_MS; a network that names none yet is asked again
// for them every SERVERS_POLL_MS (its way can show before its name servers).
// It ends with its context.
class FirstPeerLookUp : public QObject
{
    Q_OBJECT

public:
    static constexpr int LIMIT_MS = 5000;
    static constexpr int SERVERS_POLL_MS = 100;
    // The name's IPv4 address, null when none was found.
    using Done = std::function<void(const QHostAddress &address)>;
    // The network's name servers as text (NetworkNameServers::current).
    using ServerSource = std::function<std::vector<std::string>()>;

    // Looks `name` up; `done` hears the answer from the event loop, unless
    // `context` ends first. `servers` is the tests' seam.
    static void start(ConnectionPins &pins, const QString &name, QObject *context, Done done,
                      ServerSource servers = {});

private:
    FirstPeerLookUp(ConnectionPins &pins, const QString &name, QObject *context, Done done, ServerSource servers);
    // Takes the servers the network names now that were not known yet.
    void gatherServers();
    void askNext();
    void answered();
    void finish(const QHostAddress &address);

    ConnectionPins &m_pins;
    const QString m_name;
    Done m_done;
    const ServerSource m_source;
    // Every server the network named during the look-up; those still to ask.
    QList<QHostAddress> m_known;
    QList<QHostAddress> m_servers;
    // The servers pinned for the look-up, released after it.
    QList<QHostAddress> m_pinned;
    QPointer<QDnsLookup> m_asking;
    QTimer m_limit;
};
