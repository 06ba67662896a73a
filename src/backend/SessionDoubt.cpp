#include "backend/SessionDoubt.h"

#include "backend/BackendLogging.h"
#include "openvpn/AbstractManagementSocket.h"

#include <QDebug>

#include <algorithm>

SessionDoubt::SessionDoubt(AbstractManagementSocket &socket, SteadyClock clock)
    : m_socket(socket)
    , m_clock(std::move(clock))
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        qCInfo(lcBackend) << "SessionDoubt: nothing reached the session";
        dead();
    });
    m_ask.setInterval(ASK_MS);
    connect(&m_ask, &QTimer::timeout, &m_socket, &AbstractManagementSocket::requestByteCount);
}

void SessionDoubt::begin()
{
    const int window = int(m_intervalMs * 5 / 2);
    qCInfo(lcBackend) << "SessionDoubt: the session is started again if nothing reaches it within" << window << "ms";
    m_base.reset();
    m_unansweredSince = -1;
    m_deadline.start(window);
    m_ask.start();
    m_socket.requestByteCount();
}

void SessionDoubt::clear()
{
    m_deadline.stop();
    m_ask.stop();
}

void SessionDoubt::counted(const ByteCount &count)
{
    const qint64 now = m_clock();
    if (!isInDoubt()) {
        // Between two counts without a doubt, the engine's own interval.
        if (m_lastCountAt >= 0)
            m_intervalMs = std::min(now - m_lastCountAt, COUNT_INTERVAL_MS);
        m_lastCountAt = now;
        return;
    }
    m_lastCountAt = now;
    if (!m_base) {
        m_base = count;
        return;
    }
    if (count.getBytesReceived() > m_base->getBytesReceived()) {
        qCInfo(lcBackend) << "SessionDoubt: the session survived; it goes on";
        clear();
    } else if (count.getBytesSent() > m_base->getBytesSent()) {
        if (m_unansweredSince < 0) {
            m_unansweredSince = now;
        } else if (now - m_unansweredSince >= ANSWER_MS) {
            qCInfo(lcBackend) << "SessionDoubt: the session sent and heard nothing back";
            dead();
        }
    }
}

void SessionDoubt::dead()
{
    clear();
    emit died();
}
