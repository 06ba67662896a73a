/*
 * Detects that the client's clock skipped by having a one-second timer call tick, which compares
 * how far each clock moved since the previous tick. start must run first, to set the baselines
 * that tick measures from. The clocks are supplied through Clocks, so they can be replaced.
 */
#include "system/ClockGapWatch.h"

#include <QDateTime>

#include <chrono>

ClockGapWatch::Clocks ClockGapWatch::systemClocks()
{
    return {[] {
                using namespace std::chrono;
                // Milliseconds since the steady clock's own epoch; only the differences between
                // readings are used.
                return qint64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
            },
            [] { return QDateTime::currentMSecsSinceEpoch(); }};
}

ClockGapWatch::ClockGapWatch(Clocks clocks, QObject *parent)
    : QObject(parent)
    , m_clocks(std::move(clocks))
{
    m_timer.setInterval(TICK_MS);
    connect(&m_timer, &QTimer::timeout, this, &ClockGapWatch::tick);
}

void ClockGapWatch::start()
{
    // Baselines are reset on every start, so time spent stopped is not reported as a gap.
    m_lastSteady = m_clocks.steady();
    m_lastWall = m_clocks.wall();
    m_timer.start();
}

void ClockGapWatch::stop()
{
    m_timer.stop();
}

void ClockGapWatch::tick()
{
    const qint64 steady = m_clocks.steady();
    const qint64 wall = m_clocks.wall();
    // A wall clock set back only shortens its own step; the steady one still counts.
    const qint64 elapsed = qMax(steady - m_lastSteady, wall - m_lastWall);
    m_lastSteady = steady;
    m_lastWall = wall;
    // The expected second is subtracted first: an elapsed time of 6500 gives 5500 and a gap, while
    // 6000 gives exactly 5000 and none.
    if (elapsed - TICK_MS > GAP_MS)
        emit gap(elapsed);
}
