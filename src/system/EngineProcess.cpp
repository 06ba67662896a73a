/*
 * Runs the engine as a ChildProcess behind a QProcess-like surface. start launches the child and
 * watches its descriptors with notifiers: pending input, standard output, standard error, and an
 * end descriptor, or a timer polling for the end where there is none. Output read from the child
 * is appended to per-channel buffers and announced with the readyRead signals. Once reap reports
 * the child ended, ended stops every notifier, drops the process record, collects the remaining
 * output and exit state, and emits errorOccurred for a crash before finished. waitForFinished
 * drives the same read, write and end steps in a blocking loop until a deadline.
 */
#include "system/EngineProcess.h"

#include "system/ChildProcess.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <optional>
#include <utility>

namespace {

// A notifier of `owner`'s for the descriptor, serving it; none for no descriptor.
QSocketNotifier *watch(QObject *owner, int fd, QSocketNotifier::Type type, std::function<void()> served)
{
    // Callers keep a null notifier, and drop skips it.
    if (fd < 0)
        return nullptr;
    auto *notifier = new QSocketNotifier(fd, type, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, std::move(served));
    return notifier;
}

// Stops a notifier whose descriptor is closed or about to be; it may be the
// one whose signal is being served.
void drop(QSocketNotifier *&notifier)
{
    if (!notifier)
        return;
    // Disabled at once so a closed descriptor wakes no handler before the deferred delete runs.
    notifier->setEnabled(false);
    notifier->deleteLater();
    notifier = nullptr;
}

} // namespace

EngineProcess::EngineProcess(QObject *parent)
    : QObject(parent)
{
}

EngineProcess::~EngineProcess()
{
    // Notifiers stop before the child's descriptors go with it.
    stopWatching();
    // The child, killed and reaped with this object, is gone by then.
    m_child.reset();
    m_record.forget();
}

void EngineProcess::start(const QString &program, const QStringList &arguments, const QByteArray &input,
                          const QString &engine)
{
    // A start while a child is still running is ignored.
    if (m_child)
        return;
    m_standardOutput.clear();
    m_standardError.clear();
    m_exitCode = 0;
    m_exitStatus = QProcess::NormalExit;
    auto child = std::make_unique<ChildProcess>();
    // With an engine name, the input is held back and written only after the child's process id is
    // recorded under that name.
    if (child->start(program, arguments, engine.isEmpty() ? input : QByteArray(), false) != 0) {
        // As a QProcess reports it: once the caller is back in the event loop.
        QMetaObject::invokeMethod(
            this, [this] { emit errorOccurred(QProcess::FailedToStart); }, Qt::QueuedConnection);
        return;
    }
    m_child = std::move(child);
    if (!engine.isEmpty()) {
        m_record.record(m_child->processId(), engine);
        m_child->write(input);
    }
    m_input = watch(this, m_child->pendingInputFd(), QSocketNotifier::Write, [this] { writeInput(); });
    m_output = watch(this, m_child->outputFd(QProcess::StandardOutput), QSocketNotifier::Read,
                     [this] { readOutput(QProcess::StandardOutput); });
    m_error = watch(this, m_child->outputFd(QProcess::StandardError), QSocketNotifier::Read,
                    [this] { readOutput(QProcess::StandardError); });
    m_end = watch(this, m_child->endFd(), QSocketNotifier::Read, [this] { checkEnd(); });
    // Without an end descriptor, the end is polled every ChildProcess::EndCheckMs milliseconds.
    if (!m_end) {
        m_endCheck = new QTimer(this);
        connect(m_endCheck, &QTimer::timeout, this, &EngineProcess::checkEnd);
        m_endCheck->start(ChildProcess::EndCheckMs);
    }
}

void EngineProcess::stopWatching()
{
    drop(m_input);
    drop(m_output);
    drop(m_error);
    drop(m_end);
    if (m_endCheck) {
        m_endCheck->stop();
        m_endCheck->deleteLater();
        m_endCheck = nullptr;
    }
}

QProcess::ProcessState EngineProcess::state() const
{
    return m_child ? QProcess::Running : QProcess::NotRunning;
}

qint64 EngineProcess::processId() const
{
    return m_child ? qint64(m_child->processId()) : 0;
}

void EngineProcess::kill()
{
    if (m_child)
        m_child->kill();
}

void EngineProcess::writeInput()
{
    m_child->writeInput();
    // Once the child has no input left pending, its notifier is dropped.
    if (m_child->pendingInputFd() < 0)
        drop(m_input);
}

void EngineProcess::readOutput(QProcess::ProcessChannel channel)
{
    QByteArray chunk;
    // Reads until the child returns an empty chunk, then announces it all as one piece.
    for (QByteArray more = m_child->read(channel); !more.isEmpty(); more = m_child->read(channel))
        chunk += more;
    // A channel the child has closed is no longer watched.
    if (m_child->outputFd(channel) < 0)
        drop(channel == QProcess::StandardOutput ? m_output : m_error);
    keep(channel, chunk);
}

void EngineProcess::keep(QProcess::ProcessChannel channel, const QByteArray &chunk)
{
    if (chunk.isEmpty())
        return;
    if (channel == QProcess::StandardOutput) {
        m_standardOutput += chunk;
        emit readyReadStandardOutput();
    } else {
        m_standardError += chunk;
        emit readyReadStandardError();
    }
}

void EngineProcess::checkEnd()
{
    // Only a child that reap reports ended is finished, so the timer and the end notifier may both
    // call this safely.
    if (m_child && m_child->reap(false))
        ended();
}

void EngineProcess::ended()
{
    stopWatching();
    m_record.forget();
    // Moved out first, so state() reads NotRunning while the signals below are handled, and a
    // handler may start a new child.
    const std::unique_ptr<ChildProcess> child = std::move(m_child);
    const QByteArray output = child->readRest(QProcess::StandardOutput);
    const QByteArray error = child->readRest(QProcess::StandardError);
    m_exitCode = child->exitCode();
    m_exitStatus = child->exitStatus();
    keep(QProcess::StandardOutput, output);
    keep(QProcess::StandardError, error);
    // As with QProcess, a crash reports errorOccurred before finished.
    if (m_exitStatus == QProcess::CrashExit)
        emit errorOccurred(QProcess::Crashed);
    emit finished(m_exitCode, m_exitStatus);
}

bool EngineProcess::waitForFinished(int msecs)
{
    if (!m_child)
        return false;
    const QDeadlineTimer deadline(msecs);
    // A channel given means output is ready to read; none means the child can take more input.
    const auto ready = [this](size_t, std::optional<QProcess::ProcessChannel> output) {
        if (output)
            readOutput(*output);
        else
            writeInput();
    };
    while (m_child) {
        ChildProcess::waitForAny({m_child.get()}, deadline.remainingTime(), ready);
        checkEnd();
        // Gives up with the child still running once the deadline passes; finishing earlier
        // returns true.
        if (m_child && deadline.hasExpired())
            return false;
    }
    return true;
}

QByteArray EngineProcess::readAllStandardOutput()
{
    // Hands over the buffered output and empties the buffer, so each byte is returned once.
    return std::exchange(m_standardOutput, QByteArray());
}

QByteArray EngineProcess::readAllStandardError()
{
    return std::exchange(m_standardError, QByteArray());
}

int EngineProcess::exitCode() const
{
    return m_exitCode;
}

QProcess::ExitStatus EngineProcess::exitStatus() const
{
    return m_exitStatus;
}
