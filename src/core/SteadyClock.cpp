#include "core/SteadyClock.h"

#include <chrono>

// Truncates steady_clock's time since its epoch to whole milliseconds.
qint64 steadyMilliseconds()
{
    using namespace std::chrono;
    return qint64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
