#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Keeps a log through a storm of events (another program removing a route
// forty times a second, each removal logged by every part that sees it): a
// line logged more than BURST times within WINDOW_MS is written at most once
// every WINDOW_MS from then on, until it stops coming for a window; the
// repeats left out are counted, and the count written before the next line
// that is, as syslog's "last message repeated". A log then grows by the
// distinct lines of each second, however fast the events come, and a line
// that comes now and then is written each time.
// Pure logic but for installOnStandardError(): the caller passes the time,
// in milliseconds of any steady clock.
class RepeatedLines
{
public:
    static constexpr qint64 WINDOW_MS = 1000;
    static constexpr int BURST = 5;

    // What to write for `line` logged at `now`: nothing for a repeat left
    // out; else the count of those left out since the last line written,
    // if any, then the line.
    QStringList take(const QString &line, qint64 now);

    // The process's log records go to standard error through one of these
    // (a process without a log file of its own: the headless driver).
    static void installOnStandardError();

private:
    struct Seen
    {
        // The window the line is counted in, and its count there.
        qint64 windowStart = 0;
        int inWindow = 0;
        qint64 lastSeen = 0;
        qint64 lastWritten = 0;
        // More than BURST in a window: once a window from then on.
        bool storming = false;
    };

    // Only lines of the last window matter.
    QHash<QString, Seen> m_seen;
    qint64 m_pruned = 0;
    int m_leftOut = 0;
};
