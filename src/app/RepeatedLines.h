#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Keeps a log through a storm of events (another program removing a route
// forty times a second, each removal logged by every part that sees it):
// a line logged again within WINDOW_MS of its last writing is counted, not
// written, and the count is written before the next line that is, as
// syslog's "last message repeated". A log then grows by the distinct lines
// of each second at most, however fast the events come.
// Pure logic but for installOnStandardError(): the caller passes the time,
// in milliseconds of any steady clock.
class RepeatedLines
{
public:
    static constexpr qint64 WINDOW_MS = 1000;

    // What to write for `line` logged at `now`: nothing for a repeat; else
    // the count of the repeats left out since the last line written, if
    // any, then the line.
    QStringList take(const QString &line, qint64 now);

    // The process's log records go to standard error through one of these
    // (a process without a log file of its own: the headless driver).
    static void installOnStandardError();

private:
    // When each line was last written; only those of the last window matter.
    QHash<QString, qint64> m_written;
    qint64 m_pruned = 0;
    int m_leftOut = 0;
};
