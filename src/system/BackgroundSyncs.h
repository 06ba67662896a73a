#pragma once

#include <cstdint>
#include <vector>

// Disk syncs that the calling thread does not wait for: each starts at once
// and the system runs it on a worker of its own, and a descriptor turns
// readable when any has ended, for the caller's event loop to poll. Linux
// answers with the kernel's asynchronous I/O (io_submit of IOCB_CMD_FSYNC,
// the ends counted on an eventfd; platform/backgroundsyncs); macOS in
// system/macos.
namespace BackgroundSyncs {

struct Queue
{
    // The system's handle of the queue.
    std::uint64_t handle = 0;
    // Readable once a sync has ended; -1 for a queue not open.
    int endDescriptor = -1;
};

struct End
{
    std::uint64_t tag = 0;
    // 0 when the bytes are on the disk, else the errno of the sync.
    int error = 0;
};

// A queue for up to `capacity` syncs at a time; false, with errno set, when
// the system gives none.
bool open(Queue &queue, unsigned capacity);
// Waits for the syncs still running, then frees the queue.
void close(Queue &queue);
// Starts bringing onto the disk what the open descriptor `fd` holds: a
// file's bytes and its size, a folder's entries. False, with errno set, when
// it could not start (EAGAIN: the queue is full until an end is taken;
// EINVAL: the descriptor's file system syncs nothing of it).
bool start(const Queue &queue, int fd, std::uint64_t tag);
// The ends there are now, without waiting; the end descriptor is drained.
std::vector<End> takeEnds(const Queue &queue);

} // namespace BackgroundSyncs
