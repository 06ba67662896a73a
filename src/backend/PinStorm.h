#pragma once
#include <QtGlobal>

// Host routes of the connection lost again and again while the way to the
// servers stays: another program keeps removing the route to the VPN server
// (any local user can, through the helper's ReleaseHost, open to all by
// design). Each loss is pinned again at once; this only judges them. A storm
// is more than RATE_PER_SECOND losses within a second; one that has lasted
// TELL_AFTER_MS is told, once until it is over. The log hears of a storm's
// losses at most once every LOG_EVERY_MS, with their count: the first of a
// quiet spell alone, then the count of those since.
// Pure logic: the caller passes the time, in milliseconds of any steady clock.
class PinStorm
{
public:
    static constexpr int RATE_PER_SECOND = 3;
    static constexpr qint64 TELL_AFTER_MS = 3000;
    static constexpr qint64 LOG_EVERY_MS = 1000;
    // The routes held this long: the storm is over (over()).
    static constexpr int QUIET_MS = 2000;

    // What a loss at `now` asks of the caller.
    struct Step
    {
        // Log now, for `logged` losses (this one among them).
        bool log = false;
        int logged = 0;
        // Tell the user now: the storm has lasted long enough.
        bool tell = false;
    };
    Step lost(qint64 now);
    // The losses not logged yet, which the caller logs as the storm ends.
    int takeUnlogged();
    // The storm is being told.
    bool isTold() const { return m_told; }
    // The routes held QUIET_MS: the next loss begins a quiet spell's.
    void over();

private:
    // The losses of the last second, oldest first (at most RATE_PER_SECOND + 1 kept).
    qint64 m_recent[RATE_PER_SECOND + 1] = {};
    int m_recentCount = 0;
    // When the losses began to come faster than RATE_PER_SECOND; -1 while they do not.
    qint64 m_stormSince = -1;
    qint64 m_lastLogged = -1;
    int m_unlogged = 0;
    bool m_told = false;
};
