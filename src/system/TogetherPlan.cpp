#include "system/TogetherPlan.h"

#include <utility>

// Two changes of one kind go one after the other, and so do routes through a
// device and the device's state or address (the gateway they name is reached
// through the address's network). A device's state and its address do not
// wait for each other: either is set on the device as the other finds it.
// The protective routes cover prefixes of their own: nothing else waits for
// them, nor they for anything else.
bool TogetherPlan::independent(Kind a, Kind b)
{
    const auto either = [a, b](Kind kind) { return a == kind || b == kind; };
    return a != b && !(either(Kind::SplitRoutes) && (either(Kind::Interface) || either(Kind::Address)));
}

void TogetherPlan::open()
{
    ++m_open;
}

bool TogetherPlan::close()
{
    return --m_open == 0;
}

QList<TogetherPlan::Change> TogetherPlan::takeBefore(Kind kind)
{
    for (const Change &held : qAsConst(m_held)) {
        if (!independent(held.kind, kind))
            return takeAll();
    }
    return {};
}

void TogetherPlan::hold(const Change &change)
{
    m_held << change;
}

QList<TogetherPlan::Change> TogetherPlan::takeAll()
{
    return std::exchange(m_held, {});
}

HelperWave TogetherPlan::wave(const QList<HelperWave> &groups)
{
    HelperWave chains;
    for (const HelperWave &group : groups)
        chains += group;
    return chains;
}

HelperWave TogetherPlan::wave(const QList<Change> &changes)
{
    HelperWave chains;
    for (const Change &change : changes)
        chains += wave(change.groups);
    return chains;
}

int TogetherPlan::runCount(const HelperWave &wave)
{
    int runs = 0;
    for (const HelperChain &chain : wave)
        runs += chain.size();
    return runs;
}
