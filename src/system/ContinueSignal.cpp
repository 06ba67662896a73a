#include "system/ContinueSignal.h"

#include "system/SystemLogging.h"

#include <QDebug>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A listener's place: its pipe stays open for the process's life, so that
// the signal function never writes to a descriptor closed and used again
// meanwhile; a place nobody listens at is skipped. Lock-free atomics are
// what a signal function may read.
struct Place
{
    std::atomic<int> writeEnd {-1};
    std::atomic<bool> listening {false};
    int readEnd = -1;
};
Place places[ContinueSignal::MAX_LISTENERS];
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "a signal function reads the places");

void continued(int)
{
    const int savedErrno = errno;
    for (const Place &place : places) {
        if (!place.listening.load())
            continue;
        const char byte = 'c';
        // A full pipe already tells of a continue not read yet.
        [[maybe_unused]] const ssize_t written = ::write(place.writeEnd.load(), &byte, 1);
    }
    errno = savedErrno;
}

bool installSignalFunction()
{
    static const bool installed = [] {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = &continued;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        return sigaction(SIGCONT, &action, nullptr) == 0;
    }();
    return installed;
}

void drainPipe(int readEnd)
{
    char bytes[64];
    while (::read(readEnd, bytes, sizeof bytes) > 0) {
    }
}

// A free place with its pipe, emptied of what came while nobody listened; -1 when there is none.
int takePlace()
{
    for (int index = 0; index < ContinueSignal::MAX_LISTENERS; ++index) {
        Place &place = places[index];
        if (place.listening.load())
            continue;
        if (place.readEnd < 0) {
            int ends[2];
            if (::pipe(ends) != 0)
                return -1;
            for (const int end : ends) {
                ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
                ::fcntl(end, F_SETFD, FD_CLOEXEC);
            }
            place.readEnd = ends[0];
            place.writeEnd.store(ends[1]);
        }
        drainPipe(place.readEnd);
        place.listening.store(true);
        return index;
    }
    errno = EMFILE;
    return -1;
}

} // namespace

ContinueSignal::ContinueSignal(QObject *parent)
    : QObject(parent)
{
    if (!installSignalFunction()) {
        qCWarning(lcSystem) << "No notice of the process going on after a stop:" << std::strerror(errno);
        return;
    }
    m_place = takePlace();
    if (m_place < 0) {
        qCWarning(lcSystem) << "No notice of the process going on after a stop:" << std::strerror(errno);
        return;
    }
    m_notifier.reset(new QSocketNotifier(places[m_place].readEnd, QSocketNotifier::Read));
    connect(m_notifier.data(), &QSocketNotifier::activated, this, &ContinueSignal::drain);
}

ContinueSignal::~ContinueSignal()
{
    if (m_place >= 0)
        places[m_place].listening.store(false);
}

void ContinueSignal::drain()
{
    drainPipe(places[m_place].readEnd);
    emit continued();
}
