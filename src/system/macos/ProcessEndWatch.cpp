/*
 * Opens a kqueue that turns readable once, when the given process exits, and returns its
 * descriptor. It returns -1 when the queue cannot be made or the watch cannot be added, closing
 * the queue in the second case.
 */
#include "system/ProcessEndWatch.h"

#include <cstdint>
#include <sys/event.h>
#include <unistd.h>

int ProcessEndWatch::open(pid_t pid)
{
    const int queue = ::kqueue();
    if (queue < 0)
        return -1;
    struct kevent change;
    EV_SET(&change, uintptr_t(pid), EVFILT_PROC, EV_ADD | EV_ONESHOT, NOTE_EXIT, 0, nullptr);
    if (::kevent(queue, &change, 1, nullptr, 0, nullptr) != 0) {
        ::close(queue);
        return -1;
    }
    return queue;
}
