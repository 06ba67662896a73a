/*
 * Each restart within QUIET_MS doubles the floor, giving 3000, 6000, 12000, 24000, then 30000 ms;
 * delayMs() waits out whatever is left of that floor since the last restart.
 */
#include "backend/RestartPacing.h"

#include <algorithm>

qint64 RestartPacing::floorMs(qint64 now) const
{
    if (m_lastRestart < 0 || now - m_lastRestart >= QUIET_MS)
        return 0;
    return m_floor;
}

qint64 RestartPacing::delayMs(qint64 now) const
{
    const qint64 floor = floorMs(now);
    return floor == 0 ? 0 : std::max<qint64>(0, m_lastRestart + floor - now);
}

void RestartPacing::restarted(qint64 now)
{
    const qint64 floor = floorMs(now);
    m_floor = floor == 0 ? FLOOR_MS : std::min(CAP_MS, 2 * floor);
    m_lastRestart = now;
}
