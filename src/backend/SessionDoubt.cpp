#include "backend/SessionDoubt.h"

#include "backend/BackendLogging.h"
#include "openvpn/AbstractManagementSocket.h"

#include <QDebug>

#include <algorithm>

namespace {

// Counts kept for a doubt whose cause showed before it began: the watcher
// looks within seconds of a wake.
constexpr qint64 RECENT_MS = 10000;

} // namespace

SessionDoubt::SessionDoubt(AbstractManagementSocket &socket, SteadyClock clock)
    : m_socket(socket)
    , m_clock(std::move(clock))
{
    m_look.setSingleShot(true);
    connect(&m_look, &QTimer::timeout, this, &SessionDoubt::look);
}

qint64 SessionDoubt::intervalMs() const
{
    const qint64 own = m_socket.byteCountIntervalMs();
    // An engine that tells its counts when asked is asked every ASK_MS.
    return own > 0 ? own : ASK_MS;
}

qint64 SessionDoubt::windowMs() const
{
    // A living session shows its second growth by its third count.
    return ANSWER_MS + 3 * intervalMs();
}

void SessionDoubt::begin(qint64 since)
{
    clear();
    m_begunAt = m_clock();
    m_since = std::min(since, m_begunAt);
    qCInfo(lcBackend) << "SessionDoubt: the session is started again if nothing reaches it within" << windowMs()
                      << "ms";
    qint64 previousAt = -1;
    for (const Count &count : m_recent) {
        if (count.at >= m_since && judge(count, previousAt))
            return;
        previousAt = count.at;
    }
    m_nextAskAt = m_begunAt;
    look();
}

void SessionDoubt::clear()
{
    m_begunAt = -1;
    m_look.stop();
    m_base.reset();
    m_grewOnce = false;
    m_firstInDoubt.reset();
}

void SessionDoubt::counted(const ByteCount &byteCount)
{
    const Count count {m_clock(), byteCount};
    const qint64 previousAt = m_recent.empty() ? -1 : m_recent.back().at;
    while (!m_recent.empty() && count.at - m_recent.front().at > RECENT_MS)
        m_recent.pop_front();
    m_recent.push_back(count);
    if (isInDoubt() && count.at >= m_since)
        judge(count, previousAt);
}

bool SessionDoubt::judge(const Count &count, qint64 previousAt)
{
    // A count read so soon after the base was queued with it, and the base
    // may tell the engine's state from before the cause: the later one is
    // the base then.
    if (!m_base || (m_base->at == previousAt && count.at - previousAt < intervalMs() / 2)) {
        m_base = count;
    } else if (count.count.getBytesReceived() > m_base->count.getBytesReceived()) {
        if (m_grewOnce) {
            qCInfo(lcBackend) << "SessionDoubt: the session survived; it goes on";
            clear();
            return true;
        }
        m_grewOnce = true;
        m_base = count;
    }
    if (count.at < m_begunAt)
        return false;
    if (!m_firstInDoubt) {
        m_firstInDoubt = count;
    } else if (count.at - m_firstInDoubt->at >= ANSWER_MS
               && count.count.getBytesSent() > m_firstInDoubt->count.getBytesSent()
               && count.count.getBytesReceived() == m_firstInDoubt->count.getBytesReceived()) {
        qCInfo(lcBackend) << "SessionDoubt: the session sent and heard nothing back";
        dead();
        return true;
    }
    return false;
}

void SessionDoubt::look()
{
    if (!isInDoubt())
        return;
    const qint64 now = m_clock();
    if (now - m_begunAt >= windowMs()) {
        qCInfo(lcBackend) << "SessionDoubt: nothing reached the session";
        dead();
        return;
    }
    if (now >= m_nextAskAt) {
        // The count first: it shows the session as it was before the peer's answer.
        m_socket.requestByteCount();
        if (!isInDoubt())
            return;
        m_socket.askTunnelPeer();
        m_nextAskAt = std::max(m_nextAskAt + ASK_MS, now + 1);
    }
    // A count the asks brought may have decided meanwhile.
    if (isInDoubt())
        lookAgain();
}

void SessionDoubt::lookAgain()
{
    const qint64 now = m_clock();
    qint64 wait = std::max<qint64>(0, std::min(m_nextAskAt, m_begunAt + windowMs()) - now);
    if (m_lookInterval >= 0)
        wait = std::min<qint64>(wait, m_lookInterval);
    m_look.start(int(wait));
}

void SessionDoubt::dead()
{
    clear();
    emit died();
}
