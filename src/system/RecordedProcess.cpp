#include "system/RecordedProcess.h"

#include "system/SystemLogging.h"

#include <QDebug>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

RecordedProcess::RecordedProcess(QObject *parent)
    : QProcess(parent)
{
    connect(this, &QProcess::stateChanged, this, [this](QProcess::ProcessState state) {
        if (state == QProcess::NotRunning)
            m_record.forget();
    });
}

RecordedProcess::~RecordedProcess()
{
    // QProcess's own end comes after this one's and must not call back into it.
    disconnect(this, &QProcess::stateChanged, this, nullptr);
    if (state() != QProcess::NotRunning) {
        kill();
        waitForFinished(5000);
    }
    m_record.forget();
    closeRelease();
}

void RecordedProcess::startRecorded(const QString &program, const QStringList &arguments)
{
    closeRelease();
    // Closed on exec: the program inherits neither end. Without the pipe the
    // child does not wait.
    if (::pipe(m_release) != 0 || ::fcntl(m_release[0], F_SETFD, FD_CLOEXEC) != 0
        || ::fcntl(m_release[1], F_SETFD, FD_CLOEXEC) != 0)
        closeRelease();
    start(program, arguments, QIODevice::ReadWrite);
    if (processId() > 0)
        m_record.record(processId(), program);
    // This end of the pipe still has a reader here, so the write cannot
    // raise SIGPIPE whatever became of the child.
    if (m_release[1] >= 0 && ::write(m_release[1], "r", 1) != 1)
        qCWarning(lcSystem) << "RecordedProcess: the child could not be released:" << std::strerror(errno);
    closeRelease();
}

void RecordedProcess::setupChildProcess()
{
    if (m_release[0] < 0)
        return;
    ::close(m_release[1]);
    char released = 0;
    ssize_t n;
    do {
        n = ::read(m_release[0], &released, 1);
    } while (n < 0 && errno == EINTR);
    // The client's end closed unwritten: it is gone, and with it whoever
    // would end this program.
    if (n != 1)
        ::_exit(127);
}

void RecordedProcess::closeRelease()
{
    for (int &fd : m_release) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}
