/*
 * Runs one QProcess under a single-shot timer that bounds three waits in turn: the start, the run,
 * and the wait for a killed program to report its end. start() arms the timer and the process's
 * started signal re-arms it. A timeout or a start failure goes through kill(), which records the
 * outcome, signals it and kills the process. The process's finished signal, or the kill wait
 * running out, then reaches end(). m_running makes end() emit ended() only once per run, and
 * m_outcome tells finished() whether the end was natural or forced.
 */
#include "system/TimedProcessRun.h"

#include "system/ProcessOutputLogger.h"

namespace {
// How long a killed program is given to report its end.
constexpr int KillWaitMs = 1000;
} // namespace

TimedProcessRun::TimedProcessRun(const QString &logName, int timeoutSeconds, QObject *parent)
    : QObject(parent)
    , m_timeoutSeconds(timeoutSeconds)
    , m_logger(ProcessOutputLogger::logProcessOutput(logName, m_process))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TimedProcessRun::onTimeout);
    // After the logger's own connections: its lines come first, as when a caller waited.
    connect(&m_process, &QProcess::started, this, [this] {
        // Re-arming here makes the limit count from the program's start: with 30 seconds and a
        // start after 2, it must end by 32 seconds after start().
        m_timer.start(m_timeoutSeconds * 1000);
        emit started();
    });
    // m_outcome is Finished for a natural end, or the outcome kill() recorded when the end follows
    // a kill.
    connect(&m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this] { end(m_outcome); });
    connect(&m_process, &QProcess::errorOccurred, this, &TimedProcessRun::onError);
}

TimedProcessRun::~TimedProcessRun()
{
    // Cuts every connection from m_process to this object, so nothing the process reports while
    // the members are torn down reaches these handlers.
    m_process.disconnect(this);
}

void TimedProcessRun::start(const QString &program, const QStringList &arguments)
{
    m_running = true;
    // Reset so that a new run does not inherit the previous run's kill outcome.
    m_outcome = RunOutcome::Finished;
    // Armed before starting, so a program that never reports started is still bounded; expiry then
    // finds it not Running and gives NotStarted.
    m_timer.start(m_timeoutSeconds * 1000);
    m_process.start(program, arguments, QIODevice::ReadWrite);
}

void TimedProcessRun::closeInput()
{
    m_process.closeWriteChannel();
}

void TimedProcessRun::onTimeout()
{
    // A timeout left over from a run that already ended does nothing.
    if (!m_running)
        return;
    // An outcome other than Finished means kill() already ran, so this expiry is the end of the
    // KillWaitMs wait.
    if (m_outcome != RunOutcome::Finished) {
        // The kill's end was not reported in time either.
        end(m_outcome);
        return;
    }
    kill(m_process.state() == QProcess::Running ? RunOutcome::NotFinished : RunOutcome::NotStarted);
}

void TimedProcessRun::onError(QProcess::ProcessError error)
{
    // Only a start failure of a live run that has not been killed counts. Other errors are left to
    // finished(), and a failure after a kill is ignored.
    if (error == QProcess::FailedToStart && m_running && m_outcome == RunOutcome::Finished)
        kill(RunOutcome::NotStarted);
}

void TimedProcessRun::kill(RunOutcome outcome)
{
    m_outcome = outcome;
    if (outcome == RunOutcome::NotStarted)
        emit notStarted();
    else
        emit notFinished();
    // A process that is not running will report no finished() signal, so the run ends at once.
    if (m_process.state() == QProcess::NotRunning) {
        end(outcome);
        return;
    }
    m_process.kill();
    // The same timer now bounds the wait for the killed program's finished().
    m_timer.start(KillWaitMs);
}

void TimedProcessRun::end(RunOutcome outcome)
{
    if (!m_running)
        return;
    // Cleared before emitting, so that a later finished() or timeout cannot emit ended() a second
    // time.
    m_running = false;
    m_timer.stop();
    emit ended(outcome);
}
