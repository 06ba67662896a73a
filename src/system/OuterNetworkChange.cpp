/*
 * Sorts the step from one outer-network reading to the next into at most one kind, checked in a
 * fixed order: Unusable, then WayChanged, then Resumed, then PinLost. withWokeAt copies a change
 * with its wake time set.
 */
#include "system/OuterNetworkChange.h"

OuterNetworkChange::OuterNetworkChange(Kind kind, const OuterNetwork &now, bool woke)
    : m_kind(kind)
    , m_now(now)
    , m_woke(woke)
{
}

std::optional<OuterNetworkChange> OuterNetworkChange::between(const OuterNetwork &before, const OuterNetwork &now,
                                                              bool linkDropped, bool woke)
{
    if (!now.isUsable()) {
        // An unusable network is reported when it is first lost, and again only after a sleep.
        if (before.isUsable() || woke)
            return OuterNetworkChange(Kind::Unusable, now, woke);
        return std::nullopt;
    }
    if (!before.isUsable() || linkDropped || !now.hasSameWaysAs(before))
        return OuterNetworkChange(Kind::WayChanged, now, woke);
    if (woke)
        return OuterNetworkChange(Kind::Resumed, now, woke);
    if (!now.lostPins().isEmpty())
        return OuterNetworkChange(Kind::PinLost, now, woke);
    return std::nullopt;
}

OuterNetworkChange OuterNetworkChange::withWokeAt(qint64 at) const
{
    OuterNetworkChange change = *this;
    change.m_wokeAt = at;
    return change;
}

QString OuterNetworkChange::toString() const
{
    // Indexed by the enum's value, so this order must follow the declaration order of Kind.
    static const char *const kinds[] = {"unusable", "the way changed", "a pin lost", "the ways as they were"};
    return QStringLiteral("%1%2: %3")
        .arg(QLatin1String(kinds[int(m_kind)]), m_woke ? QStringLiteral(" after a sleep") : QString(),
             m_now.toString());
}
