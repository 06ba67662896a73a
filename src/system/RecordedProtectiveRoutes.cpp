/*
 * Keeps a preference record of the protective route sets in place, around the ProtectiveRouting
 * calls that add and remove them. add records a set before adding it and remove forgets it only
 * after removing it, so a run cut short leaves a record to act on. releaseRecorded reads that
 * record and removes all but the kept sets through remove.
 */
#include "system/RecordedProtectiveRoutes.h"

#include "prefs/Settings.h"
#include "system/ProtectiveRouting.h"
#include "system/SystemLogging.h"

#include <QDebug>

namespace {
const QString IPV4 = QStringLiteral("ipv4");
const QString IPV6 = QStringLiteral("ipv6");
} // namespace

void RecordedProtectiveRoutes::add(ProtectiveRouting &routing, bool ipv4, bool ipv6)
{
    if (!ipv4 && !ipv6)
        return;
    record(ipv4, ipv6, true);
    routing.addProtectiveRoutes(ipv4, ipv6);
}

void RecordedProtectiveRoutes::remove(ProtectiveRouting &routing, bool ipv4, bool ipv6)
{
    if (!ipv4 && !ipv6)
        return;
    routing.removeProtectiveRoutes(ipv4, ipv6);
    record(ipv4, ipv6, false);
}

void RecordedProtectiveRoutes::releaseRecorded(ProtectiveRouting &routing, bool keepIpv4, bool keepIpv6)
{
    const QStringList recorded = Settings().protectiveRoutes();
    const bool ipv4 = recorded.contains(IPV4) && !keepIpv4;
    const bool ipv6 = recorded.contains(IPV6) && !keepIpv6;
    if (ipv4 || ipv6)
        qCDebug(lcSystem) << "Removing the protective routes a run left:" << (ipv4 ? "IPv4" : "")
                          << (ipv6 ? "IPv6" : "");
    // With both flags false, remove returns at once, so an empty or fully kept record writes
    // nothing.
    remove(routing, ipv4, ipv6);
}

void RecordedProtectiveRoutes::record(bool ipv4, bool ipv6, bool added)
{
    Settings settings;
    const QStringList stored = settings.protectiveRoutes();
    QStringList sets;
    // In one order, whatever the order of the changes.
    for (const QString &set : {IPV4, IPV6}) {
        // A changed set is listed only when added, an unchanged one only when already stored:
        // stored {ipv6} with record(true, false, true) gives {ipv4, ipv6}.
        const bool changed = set == IPV4 ? ipv4 : ipv6;
        if (changed ? added : stored.contains(set))
            sets << set;
    }
    // Every write reaches the disk before it returns: the same record again
    // would cost a disk write and guard nothing more.
    if (sets == stored)
        return;
    settings.setProtectiveRoutes(sets);
    settings.sync();
}
