// Linux stand-in for the macOS power notice: a timer of the wall clock, set
// for a moment that never comes, with the kernel's promise to cancel it when
// that clock jumps against the steady one. Every resume is such a jump (the
// steady clock stands still while the machine sleeps), and so is setting the
// time, which the clocks tell apart.
#include "system/WakeNotices.h"

#include <cerrno>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

// 2100-01-01: far beyond any run, well within the kernel's reach.
constexpr time_t Never = 4102444800;

bool arm(int descriptor)
{
    itimerspec never {};
    never.it_value.tv_sec = Never;
    return ::timerfd_settime(descriptor, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &never, nullptr) == 0;
}

std::int64_t milliseconds(clockid_t clock)
{
    timespec now {};
    ::clock_gettime(clock, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

int WakeNotices::open()
{
    const int descriptor = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (descriptor < 0)
        return -1;
    if (!arm(descriptor)) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
        return -1;
    }
    return descriptor;
}

bool WakeNotices::read(int descriptor)
{
    std::uint64_t expirations = 0;
    for (;;) {
        if (::read(descriptor, &expirations, sizeof expirations) >= 0)
            return arm(descriptor);
        if (errno == EINTR)
            continue;
        // Cancelled: the timer stays set and is cancelled again at the next jump.
        return errno == ECANCELED || errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

void WakeNotices::close(int descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor);
}

std::int64_t WakeNotices::sleptMs()
{
    return milliseconds(CLOCK_BOOTTIME) - milliseconds(CLOCK_MONOTONIC);
}
