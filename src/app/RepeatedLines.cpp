#include "app/RepeatedLines.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>

#include <utility>

#include <cstdio>

QStringList RepeatedLines::take(const QString &line, qint64 now)
{
    if (now - m_pruned >= WINDOW_MS) {
        for (auto it = m_written.begin(); it != m_written.end();) {
            if (now - it.value() >= WINDOW_MS)
                it = m_written.erase(it);
            else
                ++it;
        }
        m_pruned = now;
    }
    const auto written = m_written.constFind(line);
    if (written != m_written.constEnd() && now - written.value() < WINDOW_MS) {
        ++m_leftOut;
        return {};
    }
    m_written.insert(line, now);
    QStringList lines;
    if (m_leftOut > 0)
        lines << QStringLiteral("(%1 lines left out: each repeated one logged within the second before)")
                     .arg(std::exchange(m_leftOut, 0));
    lines << line;
    return lines;
}

void RepeatedLines::installOnStandardError()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        // Qt's own threads log too.
        static QMutex lock;
        static RepeatedLines repeats;
        static QElapsedTimer clock;
        const QMutexLocker locker(&lock);
        if (!clock.isValid())
            clock.start();
        const QString formatted = qFormatLogMessage(type, context, message);
        if (formatted.isNull())
            return;
        for (const QString &line : repeats.take(formatted, clock.elapsed()))
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
    });
}
