/*
 * Orders server sites by chains of three-way comparators, where the first nonzero result decides;
 * getComparator wraps a chain as the boolean predicate sorting needs. Each concrete order is a
 * singleton. USAGEFRECUENCYORDER and PROXIMITYORDER reload that singleton's chain on every call,
 * from the usage statistics or a location. Existing predicates follow such reloads because they
 * read the chain at comparison time. The preferences store an order by its display name, and
 * readFrom maps the name back.
 */
#include "catalogue/ServerSitesOrder.h"

#include "catalogue/AlphabeticalOrder.h"
#include "catalogue/CountryCode.h"
#include "catalogue/CustomFirstOrder.h"
#include "catalogue/HalvorixServerSite.h"
#include "catalogue/ProximityOrder.h"
#include "catalogue/ReverseAlphabeticalOrder.h"
#include "catalogue/UsageFrecuencyOrder.h"
#include "prefs/Settings.h"
#include "prefs/UserStatistics.h"

#include <QSettings>

namespace {

const QString ORDER_KEY = QStringLiteral("serversitesorder");

// Registers the pointer type under this name during static initialisation.
[[maybe_unused]] const int orderMetaType = qRegisterMetaType<const ServerSitesOrder *>("ServerSitesOrder*");

QString alphabeticalKey(const HalvorixServerSite &site)
{
    // The city follows the country name with no separator. Within one country the common prefix
    // ties, so the city decides; across countries the country name decides first.
    return CountryCode::findByIsoCode(site.getCountryCode()).getName() + site.getCity();
}

// -1 when only the first site has the property, 1 when only the second has it.
int firstWith(bool first, bool second)
{
    if (first && !second)
        return -1;
    if (!first && second)
        return 1;
    return 0;
}

} // namespace

ServerSitesOrder::ServerSitesOrder(const QList<StrongOrder> &comparators)
    : m_comparatorList(comparators)
{
}

ServerSitesOrder::Predicate ServerSitesOrder::getComparator() const
{
    return [this](const HalvorixServerSite &a, const HalvorixServerSite &b) {
        // The lambda captures this, not the list. The chain is copied at each comparison, so a
        // later refresh changes the predicates already handed out.
        const QList<StrongOrder> chain = m_comparatorList;
        for (const StrongOrder &compare : chain) {
            const int result = compare(a, b);
            if (result != 0)
                return result < 0;
        }
        // When every comparator returns 0, the result is false, so sorting treats the two sites as
        // equivalent.
        return false;
    };
}

void ServerSitesOrder::writeTo(QSettings &settings) const
{
    // Every list refresh stores the order: stored again unchanged, it would
    // still have the whole settings file rewritten and synced.
    if (settings.value(ORDER_KEY).toString() != getDisplayName())
        settings.setValue(ORDER_KEY, getDisplayName());
}

ServerSitesOrder *ServerSitesOrder::readFrom(QSettings &settings)
{
    const QString stored = settings.value(ORDER_KEY, QString()).toString();
    // Building this list calls the factories. So readFrom also refreshes the usage chain, and the
    // proximity chain from the preferences' location.
    const QList<ServerSitesOrder *> orders {CUSTOMFIRSTORDER(), ALPHABETICALORDER(), REVERSALALPHABETICALORDER(),
                                            USAGEFRECUENCYORDER(), PROXIMITYORDER()};
    for (ServerSitesOrder *order : orders) {
        if (order->getDisplayName() == stored)
            return order;
    }
    // Empty or unknown text gives Custom First.
    return &CustomFirstOrder::INSTANCE;
}

ServerSitesOrder *ServerSitesOrder::CUSTOMFIRSTORDER()
{
    return &CustomFirstOrder::INSTANCE;
}

ServerSitesOrder *ServerSitesOrder::ALPHABETICALORDER()
{
    return &AlphabeticalOrder::INSTANCE;
}

ServerSitesOrder *ServerSitesOrder::REVERSALALPHABETICALORDER()
{
    return &ReverseAlphabeticalOrder::INSTANCE;
}

ServerSitesOrder *ServerSitesOrder::USAGEFRECUENCYORDER()
{
    // Replaces the singleton's chain with one built from the current counts.
    UsageFrecuencyOrder::INSTANCE.setComparatorList(UserStatistics::getUserStatistics().getServerFrecuencyUsage());
    return &UsageFrecuencyOrder::INSTANCE;
}

ServerSitesOrder *ServerSitesOrder::PROXIMITYORDER()
{
    Settings settings;
    return PROXIMITYORDER(settings);
}

ServerSitesOrder *ServerSitesOrder::PROXIMITYORDER(Settings &settings)
{
    return PROXIMITYORDER(settings.getMyLocation());
}

ServerSitesOrder *ServerSitesOrder::PROXIMITYORDER(const GeoLocation &location)
{
    // Replaces the singleton's chain with one built for this location.
    ProximityOrder::INSTANCE.setComparatorList(location);
    return &ProximityOrder::INSTANCE;
}

QList<const ServerSitesOrder *> ServerSitesOrder::ALLORDERSLIST()
{
    return ALLORDERSLIST(Settings().getMyLocation());
}

QList<const ServerSitesOrder *> ServerSitesOrder::ALLORDERSLIST(const GeoLocation &location)
{
    return {CUSTOMFIRSTORDER(), ALPHABETICALORDER(), REVERSALALPHABETICALORDER(), USAGEFRECUENCYORDER(),
            PROXIMITYORDER(location)};
}

ServerSitesOrder::StrongOrder ServerSitesOrder::getAlphabeticalStrongOrder()
{
    return [](const HalvorixServerSite &a, const HalvorixServerSite &b) {
        const QString keyA = alphabeticalKey(a);
        const QString keyB = alphabeticalKey(b);
        if (keyA < keyB)
            return -1;
        if (keyB < keyA)
            return 1;
        return 0;
    };
}

ServerSitesOrder::StrongOrder ServerSitesOrder::getReversalAlphabeticalStrongOrder()
{
    const StrongOrder alphabetical = getAlphabeticalStrongOrder();
    // Swapping the arguments reverses every decision of the alphabetical order.
    return [alphabetical](const HalvorixServerSite &a, const HalvorixServerSite &b) { return alphabetical(b, a); };
}

ServerSitesOrder::StrongOrder ServerSitesOrder::getProximityStrongOrder(const GeoLocation &location)
{
    return [location](const HalvorixServerSite &a, const HalvorixServerSite &b) {
        const double distanceA = location.distanceEarth(a.getLocation());
        const double distanceB = location.distanceEarth(b.getLocation());
        // A distance that is not a number is neither greater nor smaller: 0.
        if (distanceB > distanceA)
            return -1;
        if (distanceA > distanceB)
            return 1;
        return 0;
    };
}

ServerSitesOrder::StrongOrder ServerSitesOrder::getPinnedIpStrongOrder()
{
    return [](const HalvorixServerSite &a, const HalvorixServerSite &b) {
        // A pinned first site against an unpinned one gives -1; two pinned or two unpinned sites
        // give 0.
        return firstWith(!a.getPinnedIp().isNull(), !b.getPinnedIp().isNull());
    };
}

ServerSitesOrder::StrongOrder ServerSitesOrder::getDedicatedIpStrongOrder()
{
    return [](const HalvorixServerSite &a, const HalvorixServerSite &b) {
        return firstWith(!a.getDedicatedIp().isNull(), !b.getDedicatedIp().isNull());
    };
}

ServerSitesOrder::StrongOrder ServerSitesOrder::getUsageFrecuencyStrongOrder(const QMap<QString, unsigned int> &usage)
{
    return [usage](const HalvorixServerSite &a, const HalvorixServerSite &b) {
        // Counts 7 and 3 give -1, so the first site goes first. Two sites missing from the map
        // both count 0 and tie.
        const unsigned int countA = usage.value(a.getId(), 0);
        const unsigned int countB = usage.value(b.getId(), 0);
        if (countA > countB)
            return -1;
        if (countA < countB)
            return 1;
        return 0;
    };
}
