/*
 * Reads the kernel's IPv4 routing table as a dump of routing messages and turns it into
 * Route4Entry values. The constructor fetches the dump through the given sysctl into m_buffer,
 * then parseDump walks it message by message, and appendRtmEntry filters each message and reads
 * its destination, gateway, netmask and interface name. Every byte read of one message goes
 * through RouteMessage, bounded by that message's own length. defaultRoutes reads a fresh table
 * and keeps its default routes, sorted by metric.
 */
#include "system/RoutingTableIPv4.h"

#include "system/BsdRouteLayout.h"
#include "system/RouteDump.h"
#include "system/RoutingTableIPv4Exception.h"
#include "system/SystemLogging.h"

#include <QDebug>
#include <algorithm>
#include <cstring>
#include <net/if.h>
#include <new>

namespace {

// A failed fetch, such as one whose buffer became too small because the table grew after the
// estimate, starts over with a new estimate, up to this many times.
constexpr int FetchAttempts = 4;

// memcpy rather than a cast: the message fields need not be aligned, and the value comes out in
// host byte order.
template<typename T>
T readAt(const unsigned char *data, std::size_t offset)
{
    T value;
    std::memcpy(&value, data + offset, sizeof value);
    return value;
}

// Network byte order to a host number: the bytes 192, 168, 1, 1 give 0xC0A80101, which
// QHostAddress reads as 192.168.1.1.
quint32 ipv4At(const unsigned char *data, std::size_t offset)
{
    return quint32(data[offset]) << 24 | quint32(data[offset + 1]) << 16 | quint32(data[offset + 2]) << 8
           | quint32(data[offset + 3]);
}

// Its void result lets the callers write return skip(...).
void skip(const char *reason)
{
    qCDebug(lcSystem).noquote() << reason;
}

// One routing message, bounded by its own length, with the offsets of its
// destination, gateway and netmask addresses (0 when absent or cut off).
class RouteMessage
{
public:
    // Walks the addresses after the header in rtm_addrs bit order, each present one taking roundUp
    // of its own length byte, and keeps the first three offsets. The loop stops at the message's
    // end, so an address that would start past it keeps offset 0; no address can start at 0, where
    // the header is.
    RouteMessage(const unsigned char *data, std::size_t length)
        : m_data(data)
        , m_length(length)
    {
        std::size_t offset = BsdRoute::Header::Size;
        for (int bit = 0; bit < BsdRoute::Addr::Count && offset < length; ++bit) {
            if (!(addrs() & (1u << bit)))
                continue;
            if (bit < 3)
                m_addressOffsets[bit] = offset;
            offset += BsdRoute::roundUp(data[offset]);
        }
    }

    quint32 flags() const { return readAt<quint32>(m_data, BsdRoute::Header::Flags); }
    quint32 addrs() const { return readAt<quint32>(m_data, BsdRoute::Header::Addrs); }
    unsigned index() const { return readAt<quint16>(m_data, BsdRoute::Header::Index); }

    // Offset of the address for rtm_addrs bit 0 (destination), 1 (gateway) or 2 (netmask).
    std::size_t address(int bit) const { return m_addressOffsets[bit]; }
    int lengthByte(std::size_t offset) const { return m_data[offset]; }
    // Callers test this before every family, length or address read, which otherwise go unchecked.
    bool holds(std::size_t offset, std::size_t bytes) const { return offset + bytes <= m_length; }
    int family(std::size_t offset) const { return m_data[offset + BsdRoute::SockaddrIn::Family]; }
    quint32 ipv4(std::size_t offset) const { return ipv4At(m_data, offset + BsdRoute::SockaddrIn::Address); }

    // The netmask copied over a zero-filled sockaddr_in: the kernel may give fewer bytes.
    quint32 mask(std::size_t offset) const
    {
        unsigned char full[BsdRoute::SockaddrIn::Size] = {};
        // Copies no more than the netmask's length byte names and the sockaddr_in holds; the bytes
        // left out read as zero.
        std::memcpy(full, m_data + offset, std::min<std::size_t>(m_data[offset], sizeof full));
        return ipv4At(full, BsdRoute::SockaddrIn::Address);
    }

private:
    const unsigned char *m_data;
    std::size_t m_length;
    std::size_t m_addressOffsets[3] = {0, 0, 0};
};

void appendRtmEntry(const RouteMessage &message, const RoutingTableIPv4::InterfaceNames &names,
                    QList<Route4Entry> &entries)
{
    const quint32 flags = message.flags();
    // Only routes that are up and are not link-layer entries (RTF_LLINFO, as ARP's) are kept.
    if (!(flags & BsdRoute::Flag::Up))
        return skip("Skipping down route");
    if (flags & BsdRoute::Flag::LlInfo)
        return skip("Skipping route with flag RTF_LLINFO");

    const std::size_t dst = message.address(0);
    // Two bytes make the length and family readable before either is used.
    if (!(message.addrs() & BsdRoute::Addr::Dst) || !dst || !message.holds(dst, 2))
        return skip("Skipping route without destination");
    if (message.family(dst) != BsdRoute::Family::Inet) {
        qCDebug(lcSystem).noquote() << "Skipping route with Destination family"
                                    << RoutingTableIPv4::family_to_str(message.family(dst));
        return;
    }
    // The whole sockaddr_in must be there, both by its own length byte and within the message,
    // before the address is read.
    if (message.lengthByte(dst) < int(BsdRoute::SockaddrIn::Size) || !message.holds(dst, BsdRoute::SockaddrIn::Size))
        return skip("Skipping route without destination");
    const QHostAddress destination(message.ipv4(dst));

    const std::size_t gw = message.address(1);
    if (!(message.addrs() & BsdRoute::Addr::Gateway) || !gw || !message.holds(gw, 1)
        || message.lengthByte(gw) < int(BsdRoute::SockaddrIn::Size) || !message.holds(gw, BsdRoute::SockaddrIn::Size))
        return skip("Skipping route without gateway");
    // A link-layer gateway, a route straight out of an interface, leaves the gateway null; any
    // other family but IPv4 drops the route.
    QHostAddress gateway;
    if (message.family(gw) == BsdRoute::Family::Inet) {
        gateway = QHostAddress(message.ipv4(gw));
    } else if (message.family(gw) != BsdRoute::Family::Link) {
        qCDebug(lcSystem).noquote() << "Skipping route with Gateway Family"
                                    << RoutingTableIPv4::family_to_str(message.family(gw));
        return;
    }

    // A host route carries no netmask: it stands for one address, all 32 bits.
    quint32 mask = 0xffffffff;
    if (!(flags & BsdRoute::Flag::Host)) {
        const std::size_t nm = message.address(2);
        if (!(message.addrs() & BsdRoute::Addr::Netmask) || !nm)
            return skip("Skipping route without netmask");
        // The netmask may be shorter than a sockaddr_in, but as many bytes as its length byte
        // names, at most 16, must lie within the message.
        if (!message.holds(nm, 1) || !message.holds(nm, std::min<std::size_t>(message.lengthByte(nm), 16)))
            return skip("Skipping route with truncated netmask");
        mask = message.mask(nm);
    }

    // An interface index that the names function cannot name drops the route.
    const QString iface = names(message.index());
    if (iface.isEmpty())
        return skip("Skipping route with unknown interface");

    const Route4Entry entry(iface, destination, mask, gateway, (flags & BsdRoute::Flag::IfScope) ? 2 : 1);
    qCDebug(lcSystem).noquote() << "Add route:" << entry.toString();
    entries.append(entry);
}

} // namespace

// Delegates with the kernel's dump and the system's interface names.
RoutingTableIPv4::RoutingTableIPv4()
    : RoutingTableIPv4(RouteDump::sysctl, systemInterfaceName)
{
}

RoutingTableIPv4::RoutingTableIPv4(const Sysctl &sysctl, const InterfaceNames &names)
{
    // A fetch failure throws from here unwrapped; only parse failures are wrapped below.
    initializeRouteTreeBuf(sysctl);
    qCDebug(lcSystem) << "Parsing Route Table";
    // Any std::exception from the parse, such as a failed allocation, leaves as
    // RoutingTableIPv4Exception with its text appended.
    try {
        m_entries = parseDump(m_buffer.data(), m_length, names);
    } catch (const std::exception &e) {
        m_buffer = {};
        m_length = 0;
        throw RoutingTableIPv4Exception(QStringLiteral("RoutingTableIPv4 constructor"),
                                        QStringLiteral("Cannot parse Routing Table - Nested exception: ")
                                            + QString::fromLocal8Bit(e.what()));
    }
}

Routes4 RoutingTableIPv4::defaultRoutes()
{
    qCDebug(lcSystem) << "Getting complete Routing Table...";
    // Each call reads the kernel anew; nothing is kept between calls.
    const RoutingTableIPv4 table;
    qCDebug(lcSystem) << "Routing Table complete";
    Routes4 routes = table.getRoutes4();
    routes.retainDefaultRoutes();
    routes.sortByMetric();
    return routes;
}

Routes4 RoutingTableIPv4::getRoutes4() const
{
    return Routes4(m_entries);
}

void RoutingTableIPv4::initializeRouteTreeBuf(const Sysctl &sysctl)
{
    int name[BsdRoute::DumpNameLength] = {BsdRoute::CtlNet,       BsdRoute::PfRoute,   0,
                                          BsdRoute::Family::Inet, BsdRoute::NetRtDump, 0};
    for (int attempt = 0; attempt < FetchAttempts; ++attempt) {
        // A failed estimate is only logged; the fetch below then stands or fails on its own with
        // whatever length the call left.
        if (sysctl(name, BsdRoute::DumpNameLength, nullptr, &m_length, nullptr, 0) < 0)
            qCDebug(lcSystem) << "Warning: sysctl: net.route.0.0.dump estimate failed";
        try {
            // Never a zero-sized buffer: a null buffer would ask for the estimate again.
            m_buffer.assign(std::max<std::size_t>(m_length, 1), 0);
        } catch (const std::bad_alloc &) {
            qCDebug(lcSystem) << "Warning: malloc() failed";
            m_buffer = {};
            continue;
        }
        // fetched goes in as the buffer's size and comes back as the bytes written: an estimate of
        // 4096 with 3800 written leaves m_length 3800; min keeps a larger report within the
        // buffer.
        std::size_t fetched = m_buffer.size();
        if (sysctl(name, BsdRoute::DumpNameLength, m_buffer.data(), &fetched, nullptr, 0) == 0) {
            m_length = std::min(fetched, m_buffer.size());
            return;
        }
        qCDebug(lcSystem) << "Warning: sysctl: net.route.0.0.dump failed";
    }
    // Only after every attempt failed: nothing is kept, and the constructor passes the exception
    // on.
    m_buffer = {};
    m_length = 0;
    throw RoutingTableIPv4Exception(QStringLiteral("getRouteTree"), QStringLiteral("sysctl error"));
}

QList<Route4Entry> RoutingTableIPv4::parseDump(const unsigned char *data, std::size_t length,
                                               const InterfaceNames &names)
{
    QList<Route4Entry> entries;
    std::size_t position = 0;
    while (position < length) {
        const std::size_t remaining = length - position;
        // Each message opens with its own 16-bit length; fewer than 2 bytes left cannot hold one
        // and count as 0.
        const std::size_t messageLength = remaining >= 2 ? readAt<quint16>(data, position) : 0;
        // A zero length would never advance and one past the end would read outside the dump, so
        // either ends the walk with the routes read so far: length 200 at byte 4000 of 4096, with
        // 96 left, stops there.
        if (messageLength == 0 || messageLength > remaining) {
            qCDebug(lcSystem).noquote() << QStringLiteral(
                                               "Route dump damaged at byte %1: message length %2 with %3 bytes left, "
                                               "rest of the dump ignored")
                                               .arg(position)
                                               .arg(messageLength)
                                               .arg(remaining);
            break;
        }
        // A message too short for its header is stepped over unparsed; its length still places the
        // next one.
        if (messageLength < BsdRoute::Header::Size)
            skip("Skipping route message shorter than its header");
        else
            appendRtmEntry(RouteMessage(data + position, messageLength), names, entries);
        position += messageLength;
    }
    return entries;
}

// Names for log lines only; codes it does not list print as Unknown.
QString RoutingTableIPv4::family_to_str(int family)
{
    switch (family) {
    case BsdRoute::Family::Inet: return QStringLiteral("AF_INET");
    case BsdRoute::Family::Iso: return QStringLiteral("ISO");
    case BsdRoute::Family::X25: return QStringLiteral("X.25");
    case BsdRoute::Family::AppleTalk: return QStringLiteral("AppleTalk");
    case BsdRoute::Family::Inet6: return QStringLiteral("AF_INET6");
    default: return QStringLiteral("Unknown");
    }
}

QString RoutingTableIPv4::systemInterfaceName(unsigned index)
{
    // if_indextoname fills at most IF_NAMESIZE bytes and returns null for an index with no
    // interface, which gives an empty name and drops the route.
    char name[IF_NAMESIZE] = {};
    return if_indextoname(index, name) ? QString::fromLocal8Bit(name) : QString();
}
