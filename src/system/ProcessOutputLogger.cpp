/*
 * Connects a ProgramOutput to a QProcess's signals. Output arriving on either channel is read and
 * handed on as it comes. When the process finishes or fails, whatever is still buffered is flushed
 * and the end is logged. The caller owns the logger through the shared pointer from either
 * factory; the two factories differ only in whether the output is kept for getStdOutCopy and
 * getStdErrCopy.
 */
#include "system/ProcessOutputLogger.h"

QSharedPointer<ProcessOutputLogger> ProcessOutputLogger::logProcessOutput(const QString &name, QProcess &process)
{
    return QSharedPointer<ProcessOutputLogger>(new ProcessOutputLogger(name, process, false));
}

QSharedPointer<ProcessOutputLogger> ProcessOutputLogger::logAndRetainProcessOutput(const QString &name,
                                                                                   QProcess &process)
{
    return QSharedPointer<ProcessOutputLogger>(new ProcessOutputLogger(name, process, true));
}

ProcessOutputLogger::ProcessOutputLogger(const QString &name, QProcess &process, bool retain)
    : m_process(&process)
    , m_output(name, retain)
{
    // Each connection uses this object as its context, so Qt drops it if the logger is destroyed
    // before the process.
    connect(&process, &QProcess::readyReadStandardOutput, this, &ProcessOutputLogger::readStdOut);
    connect(&process, &QProcess::readyReadStandardError, this, &ProcessOutputLogger::readStdErr);
    connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &ProcessOutputLogger::finished);
    connect(&process, &QProcess::errorOccurred, this, &ProcessOutputLogger::errorOccurred);
    connect(&process, &QObject::destroyed, this, &ProcessOutputLogger::deleted);
}

bool ProcessOutputLogger::waitForProcessStarted(int seconds)
{
    return m_process->waitForStarted(seconds * 1000);
}

bool ProcessOutputLogger::waitForProcessFinished(int seconds)
{
    // waitForFinished returns false for a process that is not running, so the state check turns an
    // ended, never-started or still-starting process into true; only a running process that
    // outlasts the wait gives false.
    return m_process->waitForFinished(seconds * 1000) || m_process->state() != QProcess::Running;
}

QByteArray ProcessOutputLogger::getStdOutCopy() const
{
    return m_output.standardOutput();
}

QByteArray ProcessOutputLogger::getStdErrCopy() const
{
    return m_output.standardError();
}

void ProcessOutputLogger::readStdOut()
{
    drain(QProcess::StandardOutput);
}

void ProcessOutputLogger::readStdErr()
{
    drain(QProcess::StandardError);
}

// Logs the complete lines that have arrived; a partial last line waits for more.
void ProcessOutputLogger::drain(QProcess::ProcessChannel channel)
{
    const bool out = channel == QProcess::StandardOutput;
    // Reads again until nothing is buffered, so output that arrived between reads is not left for
    // a later signal.
    for (;;) {
        const QByteArray chunk = out ? m_process->readAllStandardOutput() : m_process->readAllStandardError();
        if (chunk.isEmpty())
            return;
        m_output.append(channel, chunk);
    }
}

void ProcessOutputLogger::printAndForgetLog()
{
    // Everything still buffered is read and flushed, a partial last line included, so no pending
    // bytes remain in ProgramOutput.
    const QByteArray out = m_process->readAllStandardOutput();
    const QByteArray err = m_process->readAllStandardError();
    m_output.flush(QProcess::StandardOutput, out);
    m_output.flush(QProcess::StandardError, err);
    if (m_process->state() == QProcess::Running)
        m_output.logNote("the process is still running");
    else if (m_process->state() == QProcess::Starting)
        m_output.logNote("the process is still starting");
}

void ProcessOutputLogger::finished(int exitCode, QProcess::ExitStatus exitStatus)
{
    // The remaining output is logged first so that the exit line comes last.
    printAndForgetLog();
    m_output.logFinished(exitCode, exitStatus);
}

void ProcessOutputLogger::errorOccurred(QProcess::ProcessError error)
{
    m_output.logError(error);
    printAndForgetLog();
}

void ProcessOutputLogger::deleted()
{
    m_output.logNote("process destroyed");
}
