#include "openvpn/RemoteWaitWake.h"

#include "openvpn/EngineLogging.h"

#include <QDebug>

namespace {
constexpr qint64 SECOND = 1000;
// After a whole second, doubling: a wait outlasts the engine's second by at
// most twice its clock's lag, for lags up to the last of them.
constexpr qint64 SOON_AFTER[] = {2, 4, 8, 16, 32};
// Then this far apart: no wait outlasts the one the engine makes by itself
// by more, whatever its clock's lag.
constexpr qint64 STEP = 50;
} // namespace

RemoteWaitWake::RemoteWaitWake(QObject *parent, Clock clock)
    : QObject(parent)
    , m_clock(clock)
{
    m_timer.setSingleShot(true);
    // A coarse timer may be late by 5 % of the wait: tens of milliseconds.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RemoteWaitWake::wakeAndWait);
}

QVector<qint64> RemoteWaitWake::moments(qint64 answeredAt)
{
    const qint64 answerSecond = answeredAt - answeredAt % SECOND;
    const qint64 nextSecond = answerSecond + SECOND;
    const qint64 last = answeredAt + SECOND + STEP;
    QVector<qint64> result;
    for (const qint64 after : SOON_AFTER) {
        if (answerSecond + after > answeredAt)
            result << answerSecond + after;
    }
    for (const qint64 after : SOON_AFTER)
        result << nextSecond + after;
    for (qint64 moment = nextSecond + STEP; moment <= last; moment += STEP)
        result << moment;
    return result;
}

void RemoteWaitWake::start()
{
    m_due = moments(m_clock());
    wakeAndWait();
}

void RemoteWaitWake::stop()
{
    m_timer.stop();
    m_due.clear();
}

bool RemoteWaitWake::isActive() const
{
    return m_timer.isActive();
}

void RemoteWaitWake::wakeAndWait()
{
    const qint64 now = m_clock();
    // Moments a late timer let pass are worth one line together.
    bool due = false;
    while (!m_due.isEmpty() && m_due.first() <= now) {
        m_due.removeFirst();
        due = true;
    }
    if (!m_due.isEmpty())
        m_timer.start(int(m_due.first() - now));
    if (due) {
        qCDebug(lcEngine) << "RemoteWaitWake: an empty line, to end the engine's wait after its remote answer";
        emit wake();
    }
}
