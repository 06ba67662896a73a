/*
 * Reads configuration files for an engine from one checked directory and hands them on as sealed
 * copies. The constructor resolves and checks the directory once; each read resolves a name
 * against it, refuses anything that resolves outside it, and checks the opened file itself before
 * reading at most MAX_SIZE bytes. seal writes content into a sealable file and keeps its
 * descriptor open until destruction, so the returned engine path stays valid while this object
 * lives. sealedCopy combines the two, and each throwing overload turns its refusal into an
 * IllegalArgumentException that names the argument.
 */
#include "helper/EngineFiles.h"

#include "helper/CallerRights.h"
#include "helper/EngineFileSystem.h"
#include "helper/FileContent.h"
#include "helper/IllegalArgumentException.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stelvane {

namespace {

// Why the open file `fd` may not be handed to an engine, or an empty string.
// Looked at on the open file: a folder on the way may have become a link
// into /proc since the path was resolved.
std::string openFileRefusal(int fd)
{
    struct stat info
    {};
    // A failed fstat, anything but a regular file, or a size above MAX_SIZE all give the same
    // refusal.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)
        || static_cast<std::size_t>(info.st_size) > EngineFiles::MAX_SIZE)
        return "not a regular file of at most 1 MiB";
    if (EngineFileSystem::answersByReader(fd))
        return "a file of /proc";
    return std::string();
}

} // namespace

EngineFiles::EngineFiles(const std::string &directory)
{
    // Resolving and checking the directory happen while callerRights is in scope.
    const CallerRights callerRights("PathToConfigDir");
    char resolved[PATH_MAX];
    struct stat info
    {};
    // An empty or relative path is refused before realpath, and so is a directory that answers by
    // reader, as /proc does; every refusal names the argument "PathToConfigDir".
    if (directory.empty() || directory.front() != '/' || realpath(directory.c_str(), resolved) == nullptr
        || stat(resolved, &info) != 0 || !S_ISDIR(info.st_mode) || EngineFileSystem::answersByReader(resolved))
        throw IllegalArgumentException("PathToConfigDir", directory);
    // The resolved form is kept, so the prefix test in read compares canonical paths.
    m_directory = resolved;
}

EngineFiles::~EngineFiles()
{
    // Closing the sealed copies here ends the engine paths that seal returned.
    for (const int fd : m_copies)
        close(fd);
}

bool EngineFiles::read(const std::string &name, std::string &content, std::string &refusal) const
{
    const CallerRights callerRights("configFile");
    char resolved[PATH_MAX];
    // With the directory "/etc/x", "ca.crt" becomes "/etc/x/ca.crt"; an absolute name is taken as
    // given and must still resolve inside the directory.
    const std::string path = !name.empty() && name.front() == '/' ? name : m_directory + "/" + name;
    if (name.empty() || realpath(path.c_str(), resolved) == nullptr) {
        // Only EACCES is reported as a rights problem; any other failure of realpath reads as "not
        // found".
        refusal = errno == EACCES ? "not readable by the caller" : "not found";
        return false;
    }
    const std::string canonical = resolved;
    // With "/etc/x" the prefix is "/etc/x/", so "/etc/xy/a" and the directory itself are both
    // refused.
    if (canonical.compare(0, m_directory.size() + 1, m_directory + "/") != 0) {
        refusal = "outside the configuration directory";
        return false;
    }
    // O_NOFOLLOW makes the open fail if the last component was replaced by a link after realpath,
    // and O_NONBLOCK keeps a FIFO from blocking the open; fstat then refuses both.
    const int fd = open(canonical.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) {
        refusal = "not readable by the caller";
        return false;
    }
    // A failed open other than EACCES is reported like a file of the wrong kind.
    refusal = fd < 0 ? "not a regular file of at most 1 MiB" : openFileRefusal(fd);
    if (!refusal.empty()) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    // The content is cleared first, so a partial read never adds to what a caller passed in.
    content.clear();
    const bool complete = FileContent::readAll(fd, content, MAX_SIZE);
    close(fd);
    if (!complete) {
        refusal = "unreadable";
        return false;
    }
    return true;
}

std::string EngineFiles::read(const std::string &name, const char *argument) const
{
    std::string content;
    std::string refusal;
    if (!read(name, content, refusal))
        throw IllegalArgumentException(argument, name + " (" + refusal + ")");
    return content;
}

std::string EngineFiles::seal(const std::string &content)
{
    const int fd = EngineFileSystem::newSealable();
    if (fd < 0)
        return std::string();
    if (!FileContent::writeAll(fd, content) || !EngineFileSystem::seal(fd)) {
        close(fd);
        return std::string();
    }
    // The descriptor must stay open for the engine path to remain usable.
    m_copies.push_back(fd);
    return EngineFileSystem::enginePath(fd);
}

bool EngineFiles::sealedCopy(const std::string &name, std::string &enginePath, std::string &refusal)
{
    std::string content;
    if (!read(name, content, refusal))
        return false;
    enginePath = seal(content);
    // Taken from errno because seal reports its failure only as an empty path.
    if (enginePath.empty())
        refusal = std::strerror(errno);
    return !enginePath.empty();
}

std::string EngineFiles::sealedCopy(const std::string &name, const char *argument)
{
    std::string enginePath;
    std::string refusal;
    if (!sealedCopy(name, enginePath, refusal))
        throw IllegalArgumentException(argument, name + " (" + refusal + ")");
    return enginePath;
}

} // namespace stelvane
