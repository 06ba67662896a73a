/*
 * Connects the engine to the client's two Unix sockets, greets each with the secret, and then
 * exchanges newline-ended lines on them. Writes to cmd_fd pass through one mutex, so lines from
 * different threads never interleave. Each socket has its own read buffer and closed flag, which
 * readLine fills and sets. Another thread can end either wait: a byte in a nonblocking pipe wakes
 * an answer read, and shutting the read side of the write socket wakes a command read.
 */
#include "CommandChannel.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace engines {

namespace {

// The client never sends long lines; a peer that does is not the client.
constexpr size_t MAX_LINE = 64 * 1024;

// Sends until all of the data is out and retries on EINTR. MSG_NOSIGNAL turns a closed peer into
// an error instead of SIGPIPE, and any error or zero-byte send ends the loop silently.
void writeAll(int fd, const std::string &data)
{
    size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = ::send(fd, data.data() + written, data.size() - written, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // the client went away; the main loop notices on its own
        written += static_cast<size_t>(n);
    }
}

} // namespace

CommandChannel::CommandChannel(const std::string &commandSocket, const std::string &commandWriteSocket,
                               const std::string &secret)
    : m_commandFd(connectTo(commandSocket, secret))
    , m_commandWriteFd(connectTo(commandWriteSocket, secret))
{
    // The pipe is nonblocking, so cancelAnswers never blocks on a full pipe; readAnswer polls its
    // read end.
    if (::pipe2(m_cancelPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
}

CommandChannel::~CommandChannel()
{
    ::close(m_commandFd);
    ::close(m_commandWriteFd);
    ::close(m_cancelPipe[0]);
    ::close(m_cancelPipe[1]);
}

void CommandChannel::cancelAnswers()
{
    const char byte = 'x';
    if (::write(m_cancelPipe[1], &byte, 1) < 0) {
        // Already signalled (the pipe is full): nothing more to do.
    }
}

std::string CommandChannel::secretFromEnvironment()
{
    const char *secret = std::getenv("VYX_CHANNEL_SECRET");
    return secret ? secret : "";
}

int CommandChannel::connectTo(const std::string &path, const std::string &secret)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // sun_path must keep a terminating zero, so a path of its full size is refused; the zeroed
    // address supplies the terminator.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        throw std::runtime_error("not a command socket's path: \"" + path + "\"");
    path.copy(address.sun_path, path.size());
    // Not close-on-exec: the vpnc-script speaks on cmd_fd itself.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        const std::string error = std::strerror(errno);
        ::close(fd);
        throw std::runtime_error("cannot connect to the command socket " + path + ": " + error);
    }
    // The secret is the first line sent on each socket.
    writeAll(fd, ">CHANNEL_SECRET:" + secret + "\n");
    return fd;
}

void CommandChannel::sendLine(const std::string &line)
{
    const std::lock_guard<std::mutex> lock(m_sendMutex);
    // The newline is added here, and the lock keeps each whole line together.
    writeAll(m_commandFd, line + "\n");
}

void CommandChannel::sendProgress(const std::string &text)
{
    size_t start = 0;
    // The <= also takes the text after the last newline. For example, "a\nb" gives lines a and b,
    // while "a\n" leaves an empty last line that is skipped.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (!line.empty())
            sendLine(">VPNINFO_PROGRESS " + line);
        start = end + 1;
    }
}

std::string CommandChannel::readLine(int fd, int cancelFd, std::string &buffer, bool &closed)
{
    for (;;) {
        // Lines already buffered are returned before any new read, so one read that holds several
        // lines serves several calls.
        const size_t newline = buffer.find('\n');
        if (newline != std::string::npos) {
            std::string line = buffer.substr(0, newline);
            buffer.erase(0, newline + 1);
            // A trailing carriage return is dropped, so CRLF lines read like LF ones.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line;
        }
        // A buffer past MAX_LINE without a newline counts as end of stream. closed stays set, so
        // each later call returns empty at once.
        if (closed || buffer.size() > MAX_LINE) {
            closed = true;
            return std::string();
        }
        pollfd waits[2] = {{fd, POLLIN, 0}, {cancelFd, POLLIN, 0}};
        // The poll has no time-out; with cancelFd at -1, only the socket is watched.
        if (::poll(waits, cancelFd >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            closed = true;
            continue;
        }
        // A cancel is checked before data, so it closes the answers even when the socket has data
        // waiting.
        if (cancelFd >= 0 && (waits[1].revents & POLLIN)) {
            closed = true;
            continue;
        }
        char chunk[4096];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes is the peer's end of stream; that and any read error other than EINTR close
        // the stream.
        if (n <= 0) {
            closed = true;
            continue;
        }
        buffer.append(chunk, static_cast<size_t>(n));
    }
}

std::string CommandChannel::readAnswer()
{
    // Every answer of the client is followed by an empty line; skip those.
    std::string line;
    while (line.empty() && !m_answersClosed)
        line = readLine(m_commandFd, m_cancelPipe[0], m_answerBuffer, m_answersClosed);
    return line;
}

char CommandChannel::readCommand()
{
    std::string line;
    while (line.empty() && !m_commandsClosed)
        line = readLine(m_commandWriteFd, -1, m_commandBuffer, m_commandsClosed);
    // Only the line's first character is the command; for example, "stats" gives 's'.
    return line.empty() ? 0 : line.front();
}

void CommandChannel::endCommands()
{
    // A reader blocked in poll() on the socket wakes up to end of stream.
    ::shutdown(m_commandWriteFd, SHUT_RD);
}

} // namespace engines
