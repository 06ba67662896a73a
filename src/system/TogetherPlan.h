#pragma once

#include "system/HelperRuns.h"

#include <QList>

// The changes that the macOS layer holds back while an OsAbstraction::Together
// lasts, and the order they go in: what is held goes at the scopes' end in one
// wave; a change that depends on something held makes all of it first. It
// runs nothing itself.
class TogetherPlan
{
public:
    enum class Kind { NameServers, SplitRoutes, HostRoutes, Interface, Address, ProtectiveRoutes };

    // One held change: groups of chains of helper runs, each group reported
    // once when a run of it fails; then, once every group went through, the
    // runs `after` one after the other, the first failure ending them.
    struct Change
    {
        Kind kind;
        QList<HelperWave> groups;
        QList<HelperRun> after;
    };

    // Whether changes of these kinds may go in one wave, neither waiting for
    // the other.
    static bool independent(Kind a, Kind b);

    void open();
    // True when the last open scope closed: what is held is then due.
    bool close();
    bool isOpen() const { return m_open > 0; }

    // What must be made before a change of `kind`, taken out of the plan:
    // everything held when any of it is not independent of it, else nothing.
    QList<Change> takeBefore(Kind kind);
    // Holds `change`, once what it depends on is made (takeBefore).
    void hold(const Change &change);
    // Everything held, in the order it was held.
    QList<Change> takeAll();

    // The chains of the groups, in order: one wave.
    static HelperWave wave(const QList<HelperWave> &groups);
    // The chains of every group of the changes, in order.
    static HelperWave wave(const QList<Change> &changes);
    static int runCount(const HelperWave &wave);

private:
    int m_open = 0;
    QList<Change> m_held;
};
