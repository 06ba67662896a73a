/*
 * Runs the added steps once, in insertion order, timing each and the whole.
 */
#include "app/RunEnd.h"

#include "app/AppLogging.h"

#include <QDebug>
#include <QElapsedTimer>

namespace {

// Most steps take well under a millisecond.
QString milliseconds(const QElapsedTimer &timer)
{
    // Nanoseconds to milliseconds with one decimal: 1234567 ns shows as 1.2.
    return QString::number(double(timer.nsecsElapsed()) / 1e6, 'f', 1);
}

} // namespace

void RunEnd::add(const QString &name, Step step)
{
    m_steps.append({name, std::move(step)});
}

void RunEnd::run()
{
    // m_ran is set before any step runs, so a step that calls run() again returns at once.
    if (m_ran)
        return;
    m_ran = true;
    QElapsedTimer whole;
    whole.start();
    for (const NamedStep &step : qAsConst(m_steps)) {
        QElapsedTimer timer;
        timer.start();
        step.step();
        qCInfo(lcApp).noquote() << "The run's end -" << step.name << "done in" << milliseconds(timer) << "ms";
    }
    qCInfo(lcApp).noquote() << "The run's end - done in" << milliseconds(whole) << "ms";
}
