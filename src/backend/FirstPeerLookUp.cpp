/*
 * Resolves a name to an IPv4 address by sending DNS A queries to the network's name servers one at
 * a time, all under one overall time limit. start creates the object as a child of the context and
 * queues askNext, so the answer always comes from the event loop. askNext gathers servers and pins
 * the ones not already pinned, then asks the next server; answered either finishes with the first
 * IPv4 record or moves on to the next server. finish stops the timer, aborts any query, releases
 * the pins and schedules deletion before it calls done.
 */
#include "backend/FirstPeerLookUp.h"

#include "backend/BackendLogging.h"
#include "system/ConnectionPins.h"
#include "system/NetworkNameServers.h"

#include <QDebug>

void FirstPeerLookUp::start(ConnectionPins &pins, const QString &name, QObject *context, Done done,
                            ServerSource servers)
{
    if (!servers)
        servers = &NetworkNameServers::current;
    // Owned by its context; deleted once it answered.
    FirstPeerLookUp *const lookUp = new FirstPeerLookUp(pins, name, context, std::move(done), std::move(servers));
    // Queued so that done is never called from inside start, even when no servers exist yet.
    QMetaObject::invokeMethod(lookUp, &FirstPeerLookUp::askNext, Qt::QueuedConnection);
}

FirstPeerLookUp::FirstPeerLookUp(ConnectionPins &pins, const QString &name, QObject *context, Done done,
                                 ServerSource servers)
    : QObject(context)
    , m_pins(pins)
    , m_name(name)
    , m_done(std::move(done))
    , m_source(std::move(servers))
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        qCInfo(lcBackend) << "No answer for" << m_name << "within" << LIMIT_MS << "ms";
        finish(QHostAddress());
    });
    m_limit.start(LIMIT_MS);
}

void FirstPeerLookUp::gatherServers()
{
    QList<QHostAddress> unpinned;
    for (const std::string &text : m_source()) {
        const QHostAddress server(QString::fromStdString(text));
        // Skipping servers already known across polling rounds means each server is asked at most
        // once per look-up.
        if (server.protocol() != QAbstractSocket::IPv4Protocol || m_known.contains(server))
            continue;
        m_known << server;
        m_servers << server;
        // The connection's own hosts stay pinned after the look-up.
        if (!m_pins.hosts().contains(server))
            unpinned << server;
    }
    if (!unpinned.isEmpty()) {
        m_pins.pin(unpinned);
        m_pinned << unpinned;
    }
    if (!m_servers.isEmpty())
        qCInfo(lcBackend) << "Looking up the first peer" << m_name << "again through the network's name servers"
                          << m_servers;
}

void FirstPeerLookUp::askNext()
{
    if (m_servers.isEmpty())
        gatherServers();
    // With no server named yet, the poll repeats every SERVERS_POLL_MS until one shows up or the
    // LIMIT_MS timer ends the look-up with a null address.
    if (m_servers.isEmpty()) {
        // A DHCP client sets the new way before it writes the network's name
        // servers: none named yet is no answer yet.
        if (m_known.isEmpty())
            QTimer::singleShot(SERVERS_POLL_MS, this, &FirstPeerLookUp::askNext);
        else
            finish(QHostAddress());
        return;
    }
    m_asking = new QDnsLookup(QDnsLookup::A, m_name, m_servers.takeFirst(), this);
    connect(m_asking, &QDnsLookup::finished, this, &FirstPeerLookUp::answered);
    m_asking->lookup();
}

void FirstPeerLookUp::answered()
{
    QDnsLookup *const asked = m_asking;
    // Deletion is deferred because this runs from the query's own finished signal, and the records
    // and error are still read below.
    asked->deleteLater();
    const QList<QDnsHostAddressRecord> records = asked->hostAddressRecords();
    for (const QDnsHostAddressRecord &record : records) {
        if (record.value().protocol() == QAbstractSocket::IPv4Protocol) {
            finish(record.value());
            return;
        }
    }
    qCInfo(lcBackend) << "No address for" << m_name << "from" << asked->nameserver() << asked->errorString();
    askNext();
}

void FirstPeerLookUp::finish(const QHostAddress &address)
{
    m_limit.stop();
    if (m_asking) {
        m_asking->disconnect(this);
        m_asking->abort();
    }
    if (!m_pinned.isEmpty())
        m_pins.release(m_pinned);
    m_pinned.clear();
    // Done is moved out and cleared first, so a later finish, such as the timer firing after an
    // answer, calls nothing; deleteLater keeps the object alive while done runs.
    const Done done = std::move(m_done);
    m_done = nullptr;
    deleteLater();
    if (done)
        done(address);
}
