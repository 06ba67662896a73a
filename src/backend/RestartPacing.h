#pragma once
#include <QtGlobal>

// When the engine may be asked to connect again after the network changed:
// at once after a quiet spell, then no sooner than a floor after the last
// request, the floor doubling while requests keep coming (up to a cap) and
// falling back once the network has been quiet for a while. A network that
// keeps changing (a flapping link, another user's changes) then costs the
// tunnel a small share of its time, however fast it changes; each restart
// costs the engine a second or two without traffic.
// Pure logic: the caller passes the time, in milliseconds of any steady clock.
class RestartPacing
{
public:
    static constexpr qint64 FLOOR_MS = 3000;
    static constexpr qint64 CAP_MS = 30000;
    // Quiet for this long after a restart, the pacing starts afresh.
    static constexpr qint64 QUIET_MS = 2 * CAP_MS;

    // How long from `now` until a restart may be asked for: 0 when it may be
    // at once.
    qint64 delayMs(qint64 now) const;
    // A restart was asked for at `now`.
    void restarted(qint64 now);

private:
    // The floor after the last restart, or 0 before any or after a quiet spell.
    qint64 floorMs(qint64 now) const;

    qint64 m_lastRestart = -1;
    qint64 m_floor = 0;
};
