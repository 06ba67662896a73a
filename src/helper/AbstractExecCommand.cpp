/*
 * Replaces the running process with a program as root. It first sets the file-creation mask and,
 * when it runs with effective root, makes the process wholly root. It then executes either a path
 * with an empty environment or an already open file with the given environment. Any return from
 * the exec call ends in ExecFailedException carrying errno's text.
 */
#include "helper/AbstractExecCommand.h"

#include "helper/ExecFailedException.h"
#include "helper/RootExec.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace stelvane {

namespace {

// The pointers point into `program` and `arguments`, so the vector is usable only while both live
// unchanged; the program is argv[0] and a null ends the list, as execve expects.
std::vector<char *> argumentVector(const std::string &program, const std::list<std::string> &arguments)
{
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

} // namespace

void AbstractExecCommand::becomeRoot(const std::string &program, const std::list<std::string> &arguments)
{
    // Set-uid gives only the effective identity; shells and other programs
    // drop it when the real one differs, so take root whole. Group and umask
    // must not come from the caller either.
    umask(022);
    // Without effective root there is nothing to take whole: the process keeps its identity,
    // though the umask above is set either way.
    if (geteuid() != 0)
        return;
    if (!RootExec::becomeWholeRoot())
        throw ExecFailedException(program, arguments, std::strerror(errno));
}

void AbstractExecCommand::exec(const std::string &program, const std::list<std::string> &arguments)
{
    becomeRoot(program, arguments);
    std::vector<char *> argv = argumentVector(program, arguments);
    // The program starts with no environment variables at all, so nothing of the caller's
    // environment reaches it.
    char *environment[] = {nullptr};
    execve(program.c_str(), argv.data(), environment);
    // execve returns only on failure, so reaching this line means the program did not start.
    throw ExecFailedException(program, arguments, std::strerror(errno));
}

void AbstractExecCommand::exec(int fd, const std::string &program, const std::list<std::string> &arguments,
                               const std::list<std::string> &environment)
{
    becomeRoot(program, arguments);
    std::vector<char *> argv = argumentVector(program, arguments);
    std::vector<char *> envp;
    for (const std::string &entry : environment)
        envp.push_back(const_cast<char *>(entry.c_str()));
    // The null ends the list; the entries are passed as given, in order.
    envp.push_back(nullptr);
    RootExec::execOpenFile(fd, argv.data(), envp.data());
    throw ExecFailedException(program, arguments, std::strerror(errno));
}

} // namespace stelvane
