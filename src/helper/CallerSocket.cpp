#include "helper/CallerSocket.h"

#include "helper/CallerRights.h"
#include "helper/IllegalArgumentException.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace stelvane {

namespace {

// A folder opened to be looked at and looked in, for which search permission
// is all the caller needs; a link is opened itself, not followed (macOS,
// without O_PATH, refuses one instead).
#ifdef O_PATH
constexpr int LOOKUP = O_PATH | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int LOOKUP = O_SEARCH | O_NOFOLLOW | O_CLOEXEC;
#endif

std::string modeText(const struct stat &status)
{
    char text[16];
    std::snprintf(text, sizeof text, "mode %04o", static_cast<unsigned>(status.st_mode & 07777));
    return text;
}

std::string ownerText(const struct stat &status)
{
    return "uid " + std::to_string(status.st_uid);
}

// The names of the absolute `path`, or why it is none to look up.
std::string namesOf(const std::string &path, std::vector<std::string> &names)
{
    // An abstract or a relative name is none: the former is no file, the
    // latter means whatever folder the engine starts in.
    if (path.empty() || path.front() != '/')
        return "not an absolute path";
    std::size_t start = 1;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string name = path.substr(start, end - start);
        if (name.empty() || name == "." || name == "..")
            return "not a plain path: an empty name, \".\" or \"..\" in it";
        names.push_back(name);
        start = end + 1;
    }
    return std::string();
}

class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    void reset(int fd)
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// Why the folder `name` with `status` is refused to `caller` as a folder on
// the way, or as the socket's own folder (`holdsTheSocket`); empty when it
// is not.
std::string folderRefusal(const std::string &name, const struct stat &status, uid_t caller, bool holdsTheSocket)
{
    if (S_ISLNK(status.st_mode))
        return name + " is a link";
    if (!S_ISDIR(status.st_mode))
        return name + " is not a folder";
    if (holdsTheSocket) {
        if (status.st_uid != caller)
            return name + " is not the caller's (" + ownerText(status) + ")";
        if ((status.st_mode & 07777) != 0700)
            return name + " is open to others than the caller (" + modeText(status) + ", not 0700)";
        return std::string();
    }
    if (status.st_uid != 0 && status.st_uid != caller)
        return name + " belongs to another user (" + ownerText(status) + ")";
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0)
        return name + " is writable by others than its owner (" + modeText(status) + ")";
    return std::string();
}

// Why the file `name` with `status` is refused to `caller` as the socket;
// empty when it is not.
std::string socketRefusal(const std::string &name, const struct stat &status, uid_t caller)
{
    if (S_ISLNK(status.st_mode))
        return name + " is a link";
    if (!S_ISSOCK(status.st_mode))
        return name + " is not a socket";
    if (status.st_uid != caller)
        return name + " is not the caller's (" + ownerText(status) + ")";
    return std::string();
}

} // namespace

CallerSocket::CallerSocket(const std::string &argument, const std::string &path)
{
    const auto refuse = [&argument, &path](const std::string &why) {
        return IllegalArgumentException(argument, path + " (" + why + ")");
    };
    std::vector<std::string> names;
    const std::string unreadable = namesOf(path, names);
    if (!unreadable.empty())
        throw refuse(unreadable);
    const uid_t caller = getuid();
    const CallerRights callerRights(argument.c_str());
    Descriptor folder(open("/", LOOKUP));
    std::string reached = "/";
    struct stat status
    {};
    if (folder.get() < 0 || fstat(folder.get(), &status) != 0)
        throw refuse(std::string("/: ") + std::strerror(errno));
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        const std::string above = folderRefusal(reached, status, caller, false);
        if (!above.empty())
            throw refuse(above);
        reached += (i == 0 ? "" : "/") + names[i];
        folder.reset(openat(folder.get(), names[i].c_str(), LOOKUP));
        if (folder.get() < 0 || fstat(folder.get(), &status) != 0)
            throw refuse(reached + ": " + std::strerror(errno));
    }
    const std::string own = folderRefusal(reached, status, caller, true);
    if (!own.empty())
        throw refuse(own);
    if (!holdSocket(folder.get(), names.back(), path, m_held))
        throw refuse(path + ": " + std::strerror(errno));
    const std::string socket = socketRefusal(path, m_held.status, caller);
    if (!socket.empty()) {
        if (m_held.fd >= 0)
            close(m_held.fd);
        throw refuse(socket);
    }
}

CallerSocket::~CallerSocket()
{
    if (m_held.fd >= 0)
        close(m_held.fd);
}

} // namespace stelvane
