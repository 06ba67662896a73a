/*
 * Decides per formatted log line whether to write it, given the caller's time.
 */
#include "app/RepeatedLines.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>

#include <utility>

#include <cstdio>

QStringList RepeatedLines::take(const QString &line, qint64 now)
{
    // Pruning runs at most once a window and drops lines unseen for a whole window, so the hash
    // holds only recent lines.
    if (now - m_pruned >= WINDOW_MS) {
        for (auto it = m_seen.begin(); it != m_seen.end();) {
            if (now - it.value().lastSeen >= WINDOW_MS)
                it = m_seen.erase(it);
            else
                ++it;
        }
        m_pruned = now;
    }
    const bool known = m_seen.contains(line);
    // operator[] inserts a default Seen for a new line, which is why known is read first.
    Seen &seen = m_seen[line];
    if (!known || now - seen.windowStart >= WINDOW_MS) {
        // A line that stayed away for a window comes as a new one.
        if (!known || now - seen.lastSeen >= WINDOW_MS)
            seen.storming = false;
        seen.windowStart = now;
        seen.inWindow = 0;
    }
    seen.lastSeen = now;
    // With BURST 5, a line logged at 0, 10, 20, 30, 40 and 50 ms is written five times; the sixth
    // sets storming, and as the last write was 10 ms before, it is left out, as are the rest until
    // 1040 ms.
    if (++seen.inWindow > BURST)
        seen.storming = true;
    if (seen.storming && now - seen.lastWritten < WINDOW_MS) {
        ++m_leftOut;
        return {};
    }
    seen.lastWritten = now;
    QStringList lines;
    // The count goes out before the next line written, which may differ from the lines left out,
    // since m_leftOut is shared by all lines.
    if (m_leftOut > 0)
        lines << QStringLiteral("(%1 lines left out: each repeated one logged more than %2 times a second)")
                     .arg(std::exchange(m_leftOut, 0))
                     .arg(BURST);
    lines << line;
    return lines;
}

void RepeatedLines::installOnStandardError()
{
    // The handler's state lives in statics of the lambda, shared by every thread under one mutex;
    // the clock starts with the first message.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        // Qt's own threads log too.
        static QMutex lock;
        static RepeatedLines repeats;
        static QElapsedTimer clock;
        const QMutexLocker locker(&lock);
        if (!clock.isValid())
            clock.start();
        const QString formatted = qFormatLogMessage(type, context, message);
        // A null formatted record is dropped before it can count as a repeat.
        if (formatted.isNull())
            return;
        for (const QString &line : repeats.take(formatted, clock.elapsed()))
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
    });
}
