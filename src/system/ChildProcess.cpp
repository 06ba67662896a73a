/*
 * Runs a program through posix_spawnp with its standard input, output and error on pipes whose
 * parent ends never block. Input waits in m_pendingInput and is written as the pipe takes it.
 * Outputs are read in 64 KiB pieces until end of file closes their descriptor, waitForAny polls
 * many children at once, and reap collects the exit status through waitpid. start must come first;
 * exitCode and exitStatus mean something only once reap has returned true.
 */
#include "system/ChildProcess.h"

#include "system/ProcessEndWatch.h"

#include <QFile>
#include <QProcessEnvironment>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Standard output and error are read in pieces of this size.
constexpr int ReadSize = 65536;

// A write to a pipe whose reader has gone raises SIGPIPE, which would end the
// client; the write's EPIPE says all there is to know. Blocked in this thread
// while it writes, the signal is taken back if the write raised it, so the
// rest of the process is left as it was.
ssize_t writeWithoutSigpipe(int fd, const char *data, size_t size)
{
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was already pending before this write is left alone; only one this write
    // raised is taken back.
    const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;
    const ssize_t written = ::write(fd, data, size);
    const int error = errno;
    // The pending signal is consumed with sigwait while still blocked, so restoring the mask
    // cannot deliver it.
    if (written < 0 && error == EPIPE && !pendingBefore) {
        sigpending(&pending);
        int taken = 0;
        if (sigismember(&pending, SIGPIPE) == 1)
            sigwait(&pipeSignal, &taken);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // errno is restored because the signal calls since the write may have changed it.
    errno = error;
    return written;
}

void closeDescriptor(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// A pipe whose ends are closed on exec and never take the place of a standard
// descriptor (a client started with one closed would otherwise hand the
// program a pipe end as that descriptor).
bool openPipe(int ends[2])
{
    int made[2];
    if (::pipe(made) != 0)
        return false;
    for (int i = 0; i < 2; ++i) {
        // F_DUPFD_CLOEXEC with a minimum of 3 gives the lowest free descriptor from 3 up, marked
        // close-on-exec. So if descriptor 0 was free and pipe() returned it, the kept end still
        // lands at 3 or higher.
        ends[i] = ::fcntl(made[i], F_DUPFD_CLOEXEC, 3);
        ::close(made[i]);
    }
    if (ends[0] >= 0 && ends[1] >= 0)
        return true;
    // errno is saved before the closes, which may overwrite it.
    const int error = errno;
    closeDescriptor(ends[0]);
    closeDescriptor(ends[1]);
    errno = error;
    return false;
}

void setNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// NUL-terminated strings and the pointer array exec takes.
class ExecStrings
{
public:
    // The list is copied so the pointers stay valid for as long as this object lives.
    explicit ExecStrings(const QList<QByteArray> &strings)
        : m_strings(strings)
    {
        // Non-const data() makes each byte array detach, so every pointer refers to a buffer owned
        // by this copy.
        for (QByteArray &string : m_strings)
            m_pointers.push_back(string.data());
        // exec reads the array up to a null pointer.
        m_pointers.push_back(nullptr);
    }
    char *const *data() const { return m_pointers.data(); }

private:
    QList<QByteArray> m_strings;
    std::vector<char *> m_pointers;
};

// Signals as a freshly started program expects them: none blocked, and
// SIGPIPE back to its default.
class SpawnAttributes
{
public:
    SpawnAttributes()
    {
        posix_spawnattr_init(&m_attributes);
        sigset_t none;
        sigemptyset(&none);
        // Without this, the child would inherit the calling thread's blocked signals.
        posix_spawnattr_setsigmask(&m_attributes, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        // A signal the client ignores would stay ignored across exec, so SIGPIPE is reset to its
        // default in the child.
        posix_spawnattr_setsigdefault(&m_attributes, &defaults);
        posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&m_attributes); }
    SpawnAttributes(const SpawnAttributes &) = delete;
    SpawnAttributes &operator=(const SpawnAttributes &) = delete;
    const posix_spawnattr_t *get() const { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
};

// The program's standard descriptors: the child's ends of the three pipes.
class StandardDescriptors
{
public:
    StandardDescriptors(int input, int output, int error)
    {
        posix_spawn_file_actions_init(&m_actions);
        // dup2 clears close-on-exec on the copy, so the standard descriptors survive exec while
        // the pipe ends themselves close. Because openPipe keeps every end at 3 or above, a source
        // never equals its target, where dup2 would leave the flag set.
        posix_spawn_file_actions_adddup2(&m_actions, input, STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&m_actions, output, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&m_actions, error, STDERR_FILENO);
    }
    ~StandardDescriptors() { posix_spawn_file_actions_destroy(&m_actions); }
    StandardDescriptors(const StandardDescriptors &) = delete;
    StandardDescriptors &operator=(const StandardDescriptors &) = delete;
    const posix_spawn_file_actions_t *get() const { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
};

} // namespace

ChildProcess::~ChildProcess()
{
    // Descriptors close before the kill, and the blocking reap makes sure the killed program is
    // collected.
    closeDescriptor(m_input);
    closeDescriptor(m_output);
    closeDescriptor(m_error);
    closeDescriptor(m_end);
    if (m_pid > 0 && !m_reaped) {
        kill();
        reap(true);
    }
}

int ChildProcess::start(const QString &program, const QStringList &arguments, const QByteArray &input, bool closeInput)
{
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    // On any failure every end is closed; closing -1 does nothing.
    if (!openPipe(in) || !openPipe(out) || !openPipe(err)) {
        const int error = errno;
        for (int *fd : {&in[0], &in[1], &out[0], &out[1], &err[0], &err[1]})
            closeDescriptor(*fd);
        return error;
    }

    QList<QByteArray> argv {QFile::encodeName(program)};
    for (const QString &argument : arguments)
        argv << argument.toLocal8Bit();
    QList<QByteArray> environment;
    // The environment is a snapshot of this process's at the time of the call.
    for (const QString &entry : QProcessEnvironment::systemEnvironment().toStringList())
        environment << entry.toLocal8Bit();
    const ExecStrings argumentStrings(argv);
    const ExecStrings environmentStrings(environment);
    const StandardDescriptors descriptors(in[0], out[1], err[1]);
    const SpawnAttributes attributes;
    // posix_spawnp returns an error number rather than setting errno.
    const int error = posix_spawnp(&m_pid, argv.first().constData(), descriptors.get(), attributes.get(),
                                   argumentStrings.data(), environmentStrings.data());
    // The child's ends must close here: while the parent still held the write ends, the outputs
    // would never reach end of file after the program exits.
    closeDescriptor(in[0]);
    closeDescriptor(out[1]);
    closeDescriptor(err[1]);
    m_input = in[1];
    m_output = out[0];
    m_error = err[0];
    if (error != 0) {
        // With m_pid at -1, kill, reap and the destructor do nothing.
        m_pid = -1;
        closeDescriptor(m_input);
        closeDescriptor(m_output);
        closeDescriptor(m_error);
        return error;
    }
    for (const int fd : {m_input, m_output, m_error})
        setNonBlocking(fd);
    m_end = ProcessEndWatch::open(m_pid);
    m_pendingInput = input;
    m_closeInput = closeInput;
    // Writes what fits now, and closes the input at once when the input is empty and closeInput is
    // set; the rest waits for poll to report room.
    writeInput();
    return 0;
}

int ChildProcess::pendingInputFd() const
{
    // With nothing queued, waitForAny does not poll for writing.
    return m_pendingInput.isEmpty() ? -1 : m_input;
}

void ChildProcess::writeInput()
{
    while (!m_pendingInput.isEmpty() && m_input >= 0) {
        const ssize_t written = writeWithoutSigpipe(m_input, m_pendingInput.constData(), size_t(m_pendingInput.size()));
        // Partial writes just shrink the queue. If the pipe takes 40000 of 100000 bytes, the next
        // pass tries the remaining 60000.
        if (written > 0) {
            m_pendingInput.remove(0, int(written));
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        // The pipe is full: the rest waits for room.
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // The program has closed its input: what is left is not for anyone.
        m_pendingInput.clear();
        closeInput();
    }
    // This is reached only once the queue is empty or the input is closed, never after a full pipe
    // returned early.
    if (m_closeInput)
        closeInput();
}

void ChildProcess::write(const QByteArray &input)
{
    // Once the input is closed, further input is dropped.
    if (m_input < 0)
        return;
    m_pendingInput += input;
    writeInput();
}

void ChildProcess::closeInput()
{
    closeDescriptor(m_input);
}

int &ChildProcess::descriptor(QProcess::ProcessChannel channel)
{
    // Any channel other than standard output selects standard error.
    return channel == QProcess::StandardOutput ? m_output : m_error;
}

int ChildProcess::outputFd(QProcess::ProcessChannel channel) const
{
    return channel == QProcess::StandardOutput ? m_output : m_error;
}

QByteArray ChildProcess::read(QProcess::ProcessChannel channel)
{
    int &fd = descriptor(channel);
    QByteArray chunk(ReadSize, Qt::Uninitialized);
    for (;;) {
        if (fd < 0)
            return QByteArray();
        const ssize_t n = ::read(fd, chunk.data(), size_t(chunk.size()));
        if (n > 0) {
            // The 65536-byte buffer is cut down to what was read.
            chunk.truncate(int(n));
            return chunk;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // End of file or a real error closes the descriptor, so outputFd gives -1 and outputsEnded
        // can become true. With EAGAIN it stays open. An empty result therefore means either no
        // data yet or the end, and outputFd tells the two apart.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            closeDescriptor(fd);
        return QByteArray();
    }
}

bool ChildProcess::outputsEnded() const
{
    return m_output < 0 && m_error < 0;
}

QByteArray ChildProcess::readRest(QProcess::ProcessChannel channel)
{
    QByteArray rest;
    // The loop stops at the first empty piece, whether the pipe has been drained or has reached
    // its end.
    for (QByteArray chunk = read(channel); !chunk.isEmpty(); chunk = read(channel))
        rest += chunk;
    closeDescriptor(descriptor(channel));
    return rest;
}

int ChildProcess::endFd() const
{
    return m_end;
}

void ChildProcess::waitForAny(const std::vector<ChildProcess *> &children, qint64 timeoutMs, const Ready &ready)
{
    // The descriptors served come first, in the order they are served, each
    // with its child and output; the end descriptors only wake the wait.
    std::vector<pollfd> fds;
    // Entry i of served describes fds[i]; the end descriptors are appended after all served
    // entries, so those indexes stay aligned.
    std::vector<std::pair<size_t, std::optional<QProcess::ProcessChannel>>> served;
    const auto watch = [&](size_t index, int fd, short events, std::optional<QProcess::ProcessChannel> output) {
        if (fd < 0)
            return;
        fds.push_back({fd, events, 0});
        served.emplace_back(index, output);
    };
    for (size_t i = 0; i < children.size(); ++i) {
        // Per child: input first, then standard output and standard error in the order of Outputs,
        // which is the order ready is called in.
        watch(i, children[i]->pendingInputFd(), POLLOUT, std::nullopt);
        for (const QProcess::ProcessChannel channel : Outputs)
            watch(i, children[i]->outputFd(channel), POLLIN, channel);
    }
    for (const ChildProcess *child : children) {
        if (child->endFd() >= 0)
            fds.push_back({child->endFd(), POLLIN, 0});
        else
            timeoutMs = timeoutMs < 0 ? EndCheckMs : std::min<qint64>(timeoutMs, EndCheckMs);
    }
    // Values beyond int are clamped, for example 3000000000 to 2147483647; a negative value stays
    // negative, which poll takes as no limit.
    const int waitMs = int(std::min<qint64>(timeoutMs, std::numeric_limits<int>::max()));
    // On a timeout or a failed poll (EINTR among them), nothing is served and the caller simply
    // waits again.
    if (::poll(fds.data(), nfds_t(fds.size()), waitMs) <= 0)
        return;
    for (size_t i = 0; i < served.size(); ++i) {
        // revents also reports POLLHUP and POLLERR, so a closed output is served and read finds
        // its end.
        if (fds[i].revents != 0)
            ready(served[i].first, served[i].second);
    }
}

bool ChildProcess::reap(bool wait)
{
    // A program that never started reports false, and one already reaped reports true, without
    // calling waitpid again.
    if (m_pid <= 0 || m_reaped)
        return m_reaped;
    pid_t reaped;
    do {
        // With WNOHANG, waitpid returns 0 while the program still runs, which leaves m_reaped
        // false.
        reaped = ::waitpid(m_pid, &m_waitStatus, wait ? 0 : WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    // Any other waitpid failure counts as reaped with its status lost, so exitCode gives -1 and
    // exitStatus CrashExit.
    m_lost = reaped < 0;
    m_reaped = reaped == m_pid || m_lost;
    if (m_reaped) {
        // Input and the end watch close; the outputs stay open so what remains can still be read.
        closeInput();
        closeDescriptor(m_end);
    }
    return m_reaped;
}

void ChildProcess::kill()
{
    // Never after the reap, since the id may by then belong to another process.
    if (m_pid > 0 && !m_reaped)
        ::kill(m_pid, SIGKILL);
}

int ChildProcess::exitCode() const
{
    if (m_lost)
        return -1;
    // A program ended by SIGKILL reports 9 with CrashExit, and one that called exit(3) reports 3
    // with NormalExit.
    return WIFSIGNALED(m_waitStatus) ? WTERMSIG(m_waitStatus) : WEXITSTATUS(m_waitStatus);
}

QProcess::ExitStatus ChildProcess::exitStatus() const
{
    return m_lost || WIFSIGNALED(m_waitStatus) ? QProcess::CrashExit : QProcess::NormalExit;
}
