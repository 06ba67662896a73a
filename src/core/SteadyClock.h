#pragma once
#include <QtGlobal>

#include <functional>

// Milliseconds of a clock that only goes forward, at a pace of its own: for
// deadlines and pacing, which a change of the time of day must not move.
// Logic that decides by the time takes a SteadyClock, so that tests can pass
// their own.
using SteadyClock = std::function<qint64()>;

// The system's steady clock.
qint64 steadyMilliseconds();
