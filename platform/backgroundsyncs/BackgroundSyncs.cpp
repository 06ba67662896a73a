#include "system/BackgroundSyncs.h"

#include <linux/aio_abi.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <iterator>

// The kernel's own asynchronous I/O, called directly (glibc wraps none of
// it): since Linux 4.18 it runs a sync on a kernel worker, and io_submit
// returns at once.
namespace {

aio_context_t contextOf(const BackgroundSyncs::Queue &queue)
{
    return aio_context_t(queue.handle);
}

} // namespace

bool BackgroundSyncs::open(Queue &queue, unsigned capacity)
{
    aio_context_t context = 0;
    if (::syscall(SYS_io_setup, capacity, &context) != 0)
        return false;
    const int ends = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (ends < 0) {
        const int error = errno;
        ::syscall(SYS_io_destroy, context);
        errno = error;
        return false;
    }
    queue.handle = context;
    queue.endDescriptor = ends;
    return true;
}

void BackgroundSyncs::close(Queue &queue)
{
    if (queue.endDescriptor < 0)
        return;
    // Cancels nothing: a sync runs to its end, which this waits for.
    ::syscall(SYS_io_destroy, contextOf(queue));
    ::close(queue.endDescriptor);
    queue = Queue();
}

bool BackgroundSyncs::start(const Queue &queue, int fd, std::uint64_t tag)
{
    iocb request {};
    request.aio_data = tag;
    request.aio_lio_opcode = IOCB_CMD_FSYNC;
    request.aio_fildes = __u32(fd);
    request.aio_flags = IOCB_FLAG_RESFD;
    request.aio_resfd = __u32(queue.endDescriptor);
    iocb *requests[] = {&request};
    return ::syscall(SYS_io_submit, contextOf(queue), 1L, requests) == 1;
}

std::vector<BackgroundSyncs::End> BackgroundSyncs::takeEnds(const Queue &queue)
{
    // The count first: an end that comes after it counts again and wakes the
    // poller once more, to find nothing or itself.
    std::uint64_t count = 0;
    while (::read(queue.endDescriptor, &count, sizeof count) < 0 && errno == EINTR) {
    }
    std::vector<End> ends;
    io_event events[32];
    timespec noWait {0, 0};
    long taken = 0;
    do {
        taken = ::syscall(SYS_io_getevents, contextOf(queue), 0L, long(std::size(events)), events, &noWait);
        for (long i = 0; i < taken; ++i)
            ends.push_back({events[i].data, events[i].res < 0 ? int(-events[i].res) : 0});
    } while (taken == long(std::size(events)));
    return ends;
}
