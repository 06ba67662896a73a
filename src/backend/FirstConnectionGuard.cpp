/*
 * Tracks one run's elapsed time net of pauses, the run of equal failures, and how far the attempt
 * under way got. attemptFailed applies both rules and may offer one grace, and remainingMs derives
 * the timer's wait from the same state.
 */
#include "backend/FirstConnectionGuard.h"

FirstConnectionGuard::FirstConnectionGuard(qint64 timeLimitMs)
    : m_timeLimitMs(timeLimitMs)
{
}

void FirstConnectionGuard::start(qint64 now)
{
    *this = FirstConnectionGuard(m_timeLimitMs);
    m_started = true;
    m_startedAt = now;
}

void FirstConnectionGuard::serverAnswered()
{
    m_progress = qMax(m_progress, Progress::Answered);
}

void FirstConnectionGuard::channelUp()
{
    m_progress = Progress::ChannelUp;
}

bool FirstConnectionGuard::attemptFailed(const ConnectionFailure &failure, qint64 now, bool connected)
{
    if (!m_started)
        return false;
    const bool wasInFlight = isInFlight();
    m_progress = Progress::None;
    const bool repeated = repeatsTooOften(failure);
    if (connected)
        return repeated && m_last.isLasting();
    if (repeated)
        return true;
    // A grace already offered was this attempt's: 0 closes it and leaves no time past the bound.
    if (m_graceUntil >= 0)
        m_graceUntil = 0;
    else if (wasInFlight && !failure.isRefusedLogin() && !failure.isTemporaryRefusal())
        offerTheNextAttempt(now);
    return isTimeUp(now);
}

bool FirstConnectionGuard::repeatsTooOften(const ConnectionFailure &failure)
{
    if (!failure.isForTheUser()) {
        m_repeats = failure.isTemporaryRefusal() ? 0 : (failure == m_last ? m_repeats + 1 : 1);
        m_last = failure;
    }
    return m_repeats >= (m_last.hasServerReason() ? REFUSAL_REPEATS : REPEATS);
}

void FirstConnectionGuard::offerTheNextAttempt(qint64 now)
{
    // Example: with a limit of 60000, a failure at 55000 gives 65000, past the bound, so the grace
    // is set; a failure at 45000 gives 55000, which fits inside the bound, so none is given.
    const qint64 until = elapsed(now) + ANSWER_GRACE_MS;
    if (until > m_timeLimitMs)
        m_graceUntil = until;
}

bool FirstConnectionGuard::isTimeUp(qint64 now) const
{
    return remainingMs(now) == 0;
}

qint64 FirstConnectionGuard::remainingMs(qint64 now) const
{
    if (!isWatching())
        return -1;
    const qint64 spent = elapsed(now);
    if (spent < m_timeLimitMs)
        return m_timeLimitMs - spent;
    // An attempt in flight runs until IN_FLIGHT_LIMIT_MS of elapsed time, 120000, whatever the lab
    // limit.
    if (isInFlight())
        return qMax<qint64>(0, IN_FLIGHT_LIMIT_MS - spent);
    return qMax<qint64>(0, m_graceUntil - spent);
}

bool FirstConnectionGuard::isInFlight() const
{
    // Before a grace, an answer holds the bound off; after one, only a channel that came up does.
    return m_progress >= (m_graceUntil < 0 ? Progress::Answered : Progress::ChannelUp);
}

void FirstConnectionGuard::pause(qint64 now)
{
    if (!isPaused())
        m_pausedAt = now;
}

void FirstConnectionGuard::resume(qint64 now)
{
    if (!isPaused())
        return;
    m_pausedTotal += now - m_pausedAt;
    m_pausedAt = -1;
}

qint64 FirstConnectionGuard::elapsed(qint64 now) const
{
    const qint64 until = isPaused() ? m_pausedAt : now;
    return until - m_startedAt - m_pausedTotal;
}
