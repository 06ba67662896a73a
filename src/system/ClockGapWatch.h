#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Tells that the client's own clock skipped: it ticks once a second, and a
// tick that comes much later than that means the client ran no timer
// meanwhile. A machine that slept shows it on the wall clock (the steady
// clock stands still during a sleep), a stopped process on both. A wall clock
// set forward shows the same; taking it for a sleep costs only a needless
// check of the network.
class ClockGapWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int TICK_MS = 1000;
    // Late beyond this, a tick is a gap: well above what a busy event loop
    // delays a timer by.
    static constexpr qint64 GAP_MS = 5000;

    // Milliseconds of a steady clock and of the wall clock.
    struct Clocks
    {
        std::function<qint64()> steady;
        std::function<qint64()> wall;
    };
    static Clocks systemClocks();

    explicit ClockGapWatch(Clocks clocks = systemClocks(), QObject *parent = nullptr);

    void start();
    void stop();

    // One tick of the clock, as its timer makes it.
    void tick();

signals:
    // The clock stood still for about `milliseconds`.
    void gap(qint64 milliseconds);

private:
    Clocks m_clocks;
    QTimer m_timer;
    qint64 m_lastSteady = 0;
    qint64 m_lastWall = 0;
};
