/*
 * Installs one signal function for SIGINT, SIGTERM, SIGABRT and SIGQUIT that kills the recorded
 * engine process and then execs the clean-up program with "--cleanup". The constructor fills fixed
 * static buffers with the program path, argument zero and a log line before the function is
 * installed, so the function only reads them. The engine's id is set and cleared by the onOpenVpn
 * methods and read by the signal function as a sig_atomic_t.
 */
#include "system/SigTermHandler.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <signal.h>
#include <unistd.h>

volatile std::sig_atomic_t SigTermHandler::processID = 0;

namespace {

// The same list is installed in the constructor and unblocked again before exec.
const int CaughtSignals[] = {SIGINT, SIGTERM, SIGABRT, SIGQUIT};

// Everything the signal function reads, filled before the signal function is
// installed and never freed.
constexpr std::size_t TextCapacity = 4096;
// Filled once by prepareCleanUpExec; each holds at most TextCapacity - 1 bytes and a terminating
// NUL.
char programPath[TextCapacity];
char argumentZero[TextCapacity];
char executeLine[TextCapacity];
char cleanUpOption[] = "--cleanup";
// The argv execv takes: argument zero, "--cleanup", then the null pointer execv requires; it
// points into the buffers above, so it sees their text once they are filled.
char *cleanUpArgv[] = {argumentZero, cleanUpOption, nullptr};

// Longer text is cut to 4095 bytes, so the target always ends with a NUL.
void copyText(char *target, const QByteArray &text)
{
    const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(text.size()), TextCapacity - 1);
    std::memcpy(target, text.constData(), length);
    target[length] = '\0';
}

void writeText(const char *text)
{
    std::size_t remaining = std::strlen(text);
    while (remaining > 0) {
        // A write may be short or interrupted: the loop resumes after EINTR and gives up on any
        // other error or on a zero return.
        const ssize_t written = ::write(STDERR_FILENO, text, remaining);
        if (written <= 0) {
            if (written < 0 && errno == EINTR)
                continue;
            return;
        }
        text += written;
        remaining -= static_cast<std::size_t>(written);
    }
}

void writeNumber(long value)
{
    // 24 bytes hold a 64-bit long's 20 digits, a minus sign and the NUL; digits are filled
    // backwards from the end.
    char digits[24];
    char *end = digits + sizeof digits - 1;
    *end = '\0';
    char *cursor = end;
    const bool negative = value < 0;
    // Negating in unsigned arithmetic keeps LONG_MIN defined, since its magnitude has no signed
    // form; -42 gives 42, written as '2', '4', then '-' in front.
    unsigned long magnitude = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    // A do-while loop, so zero still prints as "0".
    do {
        *--cursor = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        *--cursor = '-';
    writeText(cursor);
}

void prepareCleanUpExec(const QString &program)
{
    const QStringList arguments = SigTermHandler::cleanUpArguments(program);
    // execv takes the path as given, so it is made absolute now rather than resolved later against
    // whatever the working directory is then.
    const QString absolute = QFileInfo(program).absoluteFilePath();
    copyText(programPath, absolute.toLocal8Bit());
    copyText(argumentZero, arguments.first().toLocal8Bit());
    copyText(executeLine, ("Execute " + absolute + " --cleanup\n").toLocal8Bit());
}

} // namespace

SigTermHandler::SigTermHandler(const QString &cleanUpProgram)
{
    // Only a null string, the default argument, picks the running executable; an empty but
    // non-null one is passed on as it is.
    prepareCleanUpExec(cleanUpProgram.isNull() ? QCoreApplication::applicationFilePath() : cleanUpProgram);

    struct sigaction action;
    // No SA_RESETHAND among the zeroed flags, so the function stays installed for later signals.
    std::memset(&action, 0, sizeof action);
    action.sa_handler = &SigTermHandler::gracefullyExit;
    sigemptyset(&action.sa_mask);
    for (int caught : CaughtSignals)
        sigaction(caught, &action, nullptr);
}

QStringList SigTermHandler::cleanUpArguments(const QString &program)
{
    return {QFileInfo(program).fileName(), QStringLiteral("--cleanup")};
}

long SigTermHandler::engineProcessId()
{
    return processID;
}

void SigTermHandler::onOpenVpnStarted(qint64 processId)
{
    processID = static_cast<std::sig_atomic_t>(processId);
}

void SigTermHandler::onOpenVpnFailedToStart()
{
    processID = 0;
}

void SigTermHandler::onOpenVpnTerminated()
{
    processID = 0;
}

void SigTermHandler::gracefullyExit(int)
{
    // Restored before returning, so the interrupted code finds its own errno.
    const int savedErrno = errno;
    writeText("Exiting gracefully...\n");

    // Read once, so the check and the kill use the same value.
    const pid_t engine = processID;
    if (engine != 0) {
        writeText("Kill VPN process\n");
        ::kill(engine, SIGKILL);
    }

    if (::access(programPath, F_OK) == 0) {
        writeText(executeLine);
        // The signal being handled is blocked now, and a blocked mask
        // survives exec: the clean-up run must stay stoppable.
        sigset_t unblock;
        sigemptyset(&unblock);
        for (int caught : CaughtSignals)
            sigaddset(&unblock, caught);
        sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
        ::execv(programPath, cleanUpArgv);
        writeText("Execute failed\n");
        errno = savedErrno;
        return;
    }

    writeText("Error: exact path of Halvorix unknown.\n");
    writeText("Try to kill itself ");
    writeNumber(static_cast<long>(::getpid()));
    writeText("\n");
    ::kill(::getpid(), SIGKILL);
    writeText("Kill Error: ");
    writeNumber(errno);
    writeText("\n");
    errno = savedErrno;
}
