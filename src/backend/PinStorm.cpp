/*
 * Carries out PinStorm's judging of route losses. lost() keeps a sliding window of loss times,
 * marks when a storm began, and decides when to log and when to tell; over() resets all of it.
 */
#include "backend/PinStorm.h"

#include <algorithm>
#include <utility>

PinStorm::Step PinStorm::lost(qint64 now)
{
    // The last RATE_PER_SECOND + 1 losses: all within a second, they come
    // faster than the rate.
    if (m_recentCount == RATE_PER_SECOND + 1) {
        std::rotate(m_recent, m_recent + 1, m_recent + m_recentCount);
        --m_recentCount;
    }
    m_recent[m_recentCount++] = now;
    // Example: losses at 0, 200, 400 and 900 ms fill the four slots within 1000 ms, so the storm
    // counts from 0.
    const bool fast = m_recentCount == RATE_PER_SECOND + 1 && now - m_recent[0] < 1000;
    if (!fast)
        m_stormSince = -1;
    else if (m_stormSince < 0)
        m_stormSince = m_recent[0];

    Step step;
    ++m_unlogged;
    if (m_lastLogged < 0 || now - m_lastLogged >= LOG_EVERY_MS) {
        step.log = true;
        step.logged = takeUnlogged();
        m_lastLogged = now;
    }
    if (!m_told && m_stormSince >= 0 && now - m_stormSince >= TELL_AFTER_MS) {
        m_told = true;
        step.tell = true;
    }
    return step;
}

int PinStorm::takeUnlogged()
{
    return std::exchange(m_unlogged, 0);
}

void PinStorm::over()
{
    *this = PinStorm();
}
