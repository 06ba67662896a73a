/*
 * Runs the system_profiler program once per execute, with a detail level and a list of data types,
 * through a TimedProcessRun that limits its start and finish to the given seconds. The run's
 * signals are wired once in the constructor: input is closed when the program starts, a late start
 * or finish is logged, and any outcome other than Finished is logged as a SystemProfilerFailed.
 * finished is emitted at every end, whatever the outcome.
 */
#include "system/SystemProfiler.h"

#include "system/SystemLogging.h"
#include "system/SystemProfilerFailed.h"
#include "system/SystemPrograms.h"

#include <QDebug>

SystemProfiler::SystemProfiler(int detailLevel, const QStringList &dataTypes, QObject *parent)
    : SystemProfiler(detailLevel, dataTypes, SystemPrograms::systemProfiler(), 30, parent)
{
}

SystemProfiler::SystemProfiler(int detailLevel, const QStringList &dataTypes, const QString &program,
                               int timeoutSeconds, QObject *parent)
    : QObject(parent)
    , m_detailLevel(detailLevel)
    , m_dataTypes(dataTypes)
    , m_program(program)
    , m_run(QStringLiteral("system_profiler"), timeoutSeconds)
{
    // Standard input is closed as soon as the program starts, because nothing is ever written to
    // it.
    connect(&m_run, &TimedProcessRun::started, &m_run, &TimedProcessRun::closeInput);
    connect(&m_run, &TimedProcessRun::notStarted, this,
            [timeoutSeconds] {
                qCDebug(lcSystem).noquote()
                    << QStringLiteral("systemprofiler failed to start after %1 seconds").arg(timeoutSeconds);
            });
    connect(&m_run, &TimedProcessRun::notFinished, this, [timeoutSeconds] {
        qCDebug(lcSystem).noquote()
            << QStringLiteral("systemprofiler did not finish after %1 seconds, it will be killed").arg(timeoutSeconds);
    });
    connect(&m_run, &TimedProcessRun::ended, this, &SystemProfiler::onEnded);
}

SystemProfiler::~SystemProfiler() = default;

QString SystemProfiler::levelWord(int detailLevel)
{
    switch (detailLevel) {
    case Basic: return QStringLiteral("basic");
    case Full: return QStringLiteral("full");
    // Any level other than Basic or Full falls back to mini.
    default: return QStringLiteral("mini");
    }
}

QStringList SystemProfiler::arguments() const
{
    // E.g. level Full with the types A and B gives the arguments -detailLevel, full, A, B.
    return QStringList {QStringLiteral("-detailLevel"), levelWord(m_detailLevel)} + m_dataTypes;
}

void SystemProfiler::execute()
{
    const QStringList args = arguments();
    qCDebug(lcSystem).noquote() << "Starting system_profiler" << args.join(' ');
    m_run.start(m_program, args);
}

void SystemProfiler::onEnded(RunOutcome outcome)
{
    // NotStarted picks the first title, and every other outcome that is not Finished picks the
    // second; the failure is only logged, never thrown.
    if (outcome != RunOutcome::Finished) {
        const SystemProfilerFailed failure(outcome == RunOutcome::NotStarted
                                               ? QStringLiteral("The program systemprofiler failed to start.")
                                               : QStringLiteral("The program systemprofiler failed to finish."),
                                           QStringLiteral("Please check that systemprofiler utility is correctly "
                                                          "installed in your system."));
        qCDebug(lcSystem).noquote() << "SystemProfiler failed - Error: " + failure.title()
                                           + " - Info: " + failure.text();
    }
    // Emitted after a failure too, so the caller hears of every end in the same way.
    emit finished();
}
