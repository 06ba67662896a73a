#pragma once
#include "core/ConnectionFailure.h"

#include <QtGlobal>

// When to give up a connection that cannot succeed.
// - The same failure ended three attempts in a row (two for a login the
//   server refused with its own reason: a server that counts attempts gets no
//   more). Once the connection was connected, only failures that waiting does
//   not take away count so (ConnectionFailure::isLasting): an outage must
//   recover by itself.
// - 60 s after the start without CONNECTED. The bound ends an attempt that
//   cannot succeed, not one in flight: an attempt the server has answered runs
//   to its end. When such an attempt fails after the bound, or so shortly
//   before it that the engine's next attempt cannot show what it does, and
//   not by a refusal (the server's word), the link may have dropped inside
//   it and come back: the next attempt gets its
//   chance, until ANSWER_GRACE_MS after that failure to set up the secure
//   channel (a server that answers but cannot agree on it is not waited for
//   again), and then runs to its end in turn; nothing after it does. The
//   engine ends a silent exchange by itself within a minute;
//   IN_FLIGHT_LIMIT_MS ends one it would not.
// A temporary refusal (the server asks to be tried later) and a refusal the
// user is asked to answer (other credentials, the server's question) never
// count as repeats. Time the user spends on a password request does not count.
// Pure logic: the caller passes the time, in milliseconds of any steady clock.
class FirstConnectionGuard
{
public:
    static constexpr int REPEATS = 3;
    static constexpr int REFUSAL_REPEATS = 2;
    static constexpr qint64 TIME_LIMIT_MS = 60 * 1000;
    static constexpr qint64 ANSWER_GRACE_MS = 10 * 1000;
    static constexpr qint64 IN_FLIGHT_LIMIT_MS = 2 * TIME_LIMIT_MS;

    // `timeLimitMs`: the time rule's bound, TIME_LIMIT_MS but in a lab that
    // shortens it; the engine's own minute and IN_FLIGHT_LIMIT_MS stay.
    explicit FirstConnectionGuard(qint64 timeLimitMs = TIME_LIMIT_MS);

    void start(qint64 now);
    // The server answered the attempt under way.
    void serverAnswered();
    // The attempt under way set up the secure channel with the server.
    void channelUp();
    bool isAttemptAnswered() const { return m_progress != Progress::None; }
    // Whether the connection must be given up after this attempt's failure;
    // `connected`: the run has reached CONNECTED, and only lasting causes
    // count (the time rule no longer applies: the caller asks no more).
    bool attemptFailed(const ConnectionFailure &failure, qint64 now, bool connected);
    // Whether the time is up and no attempt in flight holds it off.
    bool isTimeUp(qint64 now) const;
    // Until isTimeUp() may next turn true: 0 once it is, -1 when it never
    // will (not watching); while paused, the time left then.
    qint64 remainingMs(qint64 now) const;
    void pause(qint64 now);
    void resume(qint64 now);
    // Started: the time rule applies.
    bool isWatching() const { return m_started; }
    bool isPaused() const { return m_pausedAt >= 0; }

private:
    qint64 elapsed(qint64 now) const;
    // Counts `failure` in the run of equal ones; true once it is long enough.
    bool repeatsTooOften(const ConnectionFailure &failure);
    // After an attempt in flight failed: its chance for the next attempt,
    // once, when the bound runs out within it.
    void offerTheNextAttempt(qint64 now);
    // Whether the attempt under way holds the bound off.
    bool isInFlight() const;

    enum class Progress { None, Answered, ChannelUp };

    qint64 m_timeLimitMs;
    bool m_started = false;
    qint64 m_startedAt = 0;
    qint64 m_pausedAt = -1;
    qint64 m_pausedTotal = 0;
    ConnectionFailure m_last;
    int m_repeats = 0;
    Progress m_progress = Progress::None;
    // The elapsed time until which the engine's next attempt may still set
    // up its channel after the bound; -1 while that chance is not given, 0
    // once that attempt failed.
    qint64 m_graceUntil = -1;
};
