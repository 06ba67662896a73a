#pragma once

#include "core/ByteCount.h"
#include "core/SteadyClock.h"

#include <QObject>
#include <QTimer>

#include <deque>
#include <optional>

class AbstractManagementSocket;

// Whether a connected session whose life is in doubt (back after a sleep or
// a stop of the client, after a storm of lost host routes) shows it, from
// the engine's byte counts since the doubt's cause showed: counts read from
// then on, also those read before the doubt began, are the session's life
// after it; the ones read before only its state before. Of the first two
// read together (within half an interval), the later is the base: the
// earlier may tell the engine's state before the cause.
// As the doubt begins, and every ASK_MS while it lasts, the client asks for
// an answer itself: the engine for its count (one that tells them only when
// asked answers), and the tunnel's peer for a reply through the tunnel
// (AbstractManagementSocket::askTunnelPeer), so that an idle session has
// traffic to show too. Then:
// - bytes received grew twice in counts since the cause: the session lives
//   (once may be packets that waited in the engine's socket through a sleep,
//   from a server that has since forgotten the session);
// - a count ANSWER_MS or more after the first count since the doubt began
//   shows bytes sent since that one and none received: nothing came back, it
//   is dead;
// - nothing decided within ANSWER_MS and three of the engine's intervals
//   between counts (its own, as its driver sets it, never learned from the
//   counts) from the doubt's start: nothing reached the session, it is dead.
class SessionDoubt : public QObject
{
    Q_OBJECT

public:
    static constexpr int ASK_MS = 500;
    // Longer than an answer takes to come back over any link a tunnel runs on.
    static constexpr qint64 ANSWER_MS = 1000;

    SessionDoubt(AbstractManagementSocket &socket, SteadyClock clock);

    // From now on, until the session shows life or death, or clear(); its
    // cause showed at `since` (steady milliseconds, at most now).
    void begin(qint64 since);
    void clear();
    bool isInDoubt() const { return m_begunAt >= 0; }
    // The longest the doubt lasts for the engine's interval between counts.
    qint64 windowMs() const;
    // Each byte count of the engine.
    void counted(const ByteCount &count);

    // The clock is looked at no later than this after what is due; the
    // default (the product's) looks when it is due. A test's own clock
    // moves on its own: its look comes at once.
    void setLookInterval(int milliseconds) { m_lookInterval = milliseconds; }

signals:
    void died();

private:
    struct Count
    {
        qint64 at;
        ByteCount count;
    };
    qint64 intervalMs() const;
    // A count read since the cause, the one before it read at `previousAt`
    // (-1: none); whether it decides the doubt, which is over then.
    bool judge(const Count &count, qint64 previousAt);
    void look();
    void lookAgain();
    void dead();

    AbstractManagementSocket &m_socket;
    SteadyClock m_clock;
    // The counts read lately, for a doubt whose cause showed before it began.
    std::deque<Count> m_recent;
    qint64 m_begunAt = -1;
    qint64 m_since = -1;
    qint64 m_intervalMs = 0;
    qint64 m_nextAskAt = -1;
    // The first count since the cause (the later of two read together),
    // and the first since the doubt began.
    std::optional<Count> m_base;
    // Received bytes grew once since the cause.
    bool m_grewOnce = false;
    std::optional<Count> m_firstInDoubt;
    QTimer m_look;
    int m_lookInterval = -1;
};
