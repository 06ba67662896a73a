#pragma once

#include "core/ByteCount.h"
#include "core/SteadyClock.h"

#include <QObject>
#include <QTimer>

#include <optional>

class AbstractManagementSocket;

// Whether a connected session whose life is in doubt (back after a sleep or
// a stop of the client, after a storm of lost host routes) shows it, from
// the engine's byte counts. The first count after the doubt began may still
// count what came before and only sets the base. A later count that shows
// bytes received is the session's life. Bytes sent with none received are
// its death once a count ANSWER_MS or more after the first such count still
// shows none received: the engine tells a count as it sends (OpenVPN's
// comes with the first packet of each second), before any answer could be
// back. No count that shows any within two and a half of the
// engine's intervals between counts is its death too. While in doubt the
// engine is asked for a count every ASK_MS (OpenConnect answers; OpenVPN
// tells its counts each second with traffic).
class SessionDoubt : public QObject
{
    Q_OBJECT

public:
    // The engine's interval between byte counts until one is seen, and the
    // longest taken (OpenConnect's status comes every 3 s, OpenVPN's count
    // each second).
    static constexpr qint64 COUNT_INTERVAL_MS = 3000;
    static constexpr int ASK_MS = 500;
    // Longer than an answer takes to come back over any link a tunnel runs on.
    static constexpr qint64 ANSWER_MS = 1000;

    SessionDoubt(AbstractManagementSocket &socket, SteadyClock clock);

    // From now on, until the session shows life or death, or clear().
    void begin();
    void clear();
    bool isInDoubt() const { return m_deadline.isActive(); }
    // Each byte count of the engine.
    void counted(const ByteCount &count);

signals:
    void died();

private:
    void dead();

    AbstractManagementSocket &m_socket;
    SteadyClock m_clock;
    // The engine's interval between byte counts outside a doubt, and its last count's time.
    qint64 m_intervalMs = COUNT_INTERVAL_MS;
    qint64 m_lastCountAt = -1;
    // The first count since the doubt began.
    std::optional<ByteCount> m_base;
    // The first count since then that showed bytes sent and none received; -1 before any.
    qint64 m_unansweredSince = -1;
    QTimer m_deadline;
    QTimer m_ask;
};
