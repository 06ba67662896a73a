#include "system/EngineProcess.h"

#include "system/ChildProcess.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <poll.h>
#include <utility>
#include <iterator>

namespace {

// Where the system gives no descriptor for a program's end, the program is
// looked at this often.
constexpr int EndCheckMs = 10;

} // namespace

EngineProcess::EngineProcess(QObject *parent)
    : QObject(parent)
{
}

EngineProcess::~EngineProcess()
{
    stopWatching();
}

void EngineProcess::start(const QString &program, const QStringList &arguments, const QByteArray &input)
{
    if (m_child)
        return;
    m_standardOutput.clear();
    m_standardError.clear();
    m_exitCode = 0;
    m_exitStatus = QProcess::NormalExit;
    auto child = std::make_unique<ChildProcess>();
    if (child->start(program, arguments, input, false) != 0) {
        // As a QProcess reports it: once the caller is back in the event loop.
        QMetaObject::invokeMethod(
            this, [this] { emit errorOccurred(QProcess::FailedToStart); }, Qt::QueuedConnection);
        return;
    }
    m_child = std::move(child);
    m_input = watch(m_child->pendingInputFd(), QSocketNotifier::Write, &EngineProcess::writeInput);
    m_output = watch(m_child->outputFd(QProcess::StandardOutput), QSocketNotifier::Read,
                     &EngineProcess::readStandardOutput);
    m_error =
        watch(m_child->outputFd(QProcess::StandardError), QSocketNotifier::Read, &EngineProcess::readStandardError);
    m_end = watch(m_child->endFd(), QSocketNotifier::Read, &EngineProcess::checkEnd);
    if (!m_end) {
        m_endCheck = new QTimer(this);
        connect(m_endCheck, &QTimer::timeout, this, &EngineProcess::checkEnd);
        m_endCheck->start(EndCheckMs);
    }
}

QSocketNotifier *EngineProcess::watch(int fd, int type, void (EngineProcess::*served)())
{
    if (fd < 0)
        return nullptr;
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Type(type), this);
    connect(notifier, &QSocketNotifier::activated, this, served);
    return notifier;
}

namespace {

// Stops a notifier whose descriptor is closed or about to be; it may be the
// one whose signal is being served.
void drop(QSocketNotifier *&notifier)
{
    if (!notifier)
        return;
    notifier->setEnabled(false);
    notifier->deleteLater();
    notifier = nullptr;
}

} // namespace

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
    if (m_child->pendingInputFd() < 0)
        drop(m_input);
}

void EngineProcess::readStandardOutput()
{
    QByteArray chunk;
    for (QByteArray more = m_child->read(QProcess::StandardOutput); !more.isEmpty();
         more = m_child->read(QProcess::StandardOutput))
        chunk += more;
    if (m_child->outputFd(QProcess::StandardOutput) < 0)
        drop(m_output);
    keep(QProcess::StandardOutput, chunk);
}

void EngineProcess::readStandardError()
{
    QByteArray chunk;
    for (QByteArray more = m_child->read(QProcess::StandardError); !more.isEmpty();
         more = m_child->read(QProcess::StandardError))
        chunk += more;
    if (m_child->outputFd(QProcess::StandardError) < 0)
        drop(m_error);
    keep(QProcess::StandardError, chunk);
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
    if (m_child && m_child->reap(false))
        ended();
}

void EngineProcess::ended()
{
    stopWatching();
    const std::unique_ptr<ChildProcess> child = std::move(m_child);
    const QByteArray output = child->readRest(QProcess::StandardOutput);
    const QByteArray error = child->readRest(QProcess::StandardError);
    m_exitCode = child->exitCode();
    m_exitStatus = child->exitStatus();
    keep(QProcess::StandardOutput, output);
    keep(QProcess::StandardError, error);
    if (m_exitStatus == QProcess::CrashExit)
        emit errorOccurred(QProcess::Crashed);
    emit finished(m_exitCode, m_exitStatus);
}

bool EngineProcess::waitForFinished(int msecs)
{
    if (!m_child)
        return false;
    const QDeadlineTimer deadline(msecs);
    while (m_child) {
        // A negative descriptor is left out of the wait.
        pollfd fds[] = {{m_child->pendingInputFd(), POLLOUT, 0},
                        {m_child->outputFd(QProcess::StandardOutput), POLLIN, 0},
                        {m_child->outputFd(QProcess::StandardError), POLLIN, 0},
                        {m_child->endFd(), POLLIN, 0}};
        qint64 timeoutMs = deadline.remainingTime();
        if (m_child->endFd() < 0)
            timeoutMs = timeoutMs < 0 ? EndCheckMs : std::min<qint64>(timeoutMs, EndCheckMs);
        ::poll(fds, nfds_t(std::size(fds)), int(timeoutMs));
        if (fds[0].revents != 0)
            writeInput();
        if (fds[1].revents != 0)
            readStandardOutput();
        if (fds[2].revents != 0)
            readStandardError();
        checkEnd();
        if (m_child && deadline.hasExpired())
            return false;
    }
    return true;
}

QByteArray EngineProcess::readAllStandardOutput()
{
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
