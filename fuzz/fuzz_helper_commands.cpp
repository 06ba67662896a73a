// libFuzzer target: the set-uid helper's command building, everything that
// stands between a caller's command line and the run of a command: the
// argument rules, the configuration check with its files, the checks of the
// engines' sockets and destinations and of the run's secret. Nothing is run.
//
// The input is words separated by NUL bytes: the line standard input holds
// after the authentication lines, the command word, then its arguments. In a
// word, "@CONFIG@" stands for a folder of configuration files, "@SOCKET@" for
// a local socket this process listens at in a folder of its own and "@PORT@"
// for a loopback port it listens at, all made at start, so that the engine
// commands can be built whole.
//
// Whatever the words, building ends with a command and throws nothing that
// the helper's main does not report; the run's secret never reaches a
// command line, which every user can read.
#include "LocalListener.h"

#include "helper/ArgumentRules.h"
#include "helper/CommandFactory.h"
#include "helper/ExceptionCommand.h"
#include "helper/ExecFailedException.h"
#include "helper/OpenConnectCommand.h"
#include "helper/OpenVpnCommand.h"
#include "helper/PlatformPrograms.h"
#include "helper/ProgramCommand.h"
#include "helper/SecurityException.h"
#include "helper/UnknownCommand.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <memory>
#include <string>

namespace {

std::string g_configFolder;
std::string g_socket;
std::string g_port;

void writeFile(const std::string &path, const char *content)
{
    FILE *file = std::fopen(path.c_str(), "w");
    if (!file || std::fputs(content, file) < 0 || std::fclose(file) != 0)
        std::abort();
}

const struct
{
    const char *name;
    const char *content;
} CONFIG_FILES[] = {
    {"client.conf", "client\ndev tun\nproto udp\nremote 192.0.2.1 1194\nca ca.crt\n<tls-crypt>\nkey\n</tls-crypt>\n"},
    {"ca.crt", "-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n"},
    {"ta.key", "-----BEGIN OpenVPN Static key V1-----\n"},
};

void removeConfigFolder()
{
    for (const auto &file : CONFIG_FILES)
        unlink((g_configFolder + "/" + file.name).c_str());
    unlink(g_socket.c_str());
    rmdir(g_configFolder.c_str());
}

void makeConfigFolder()
{
    char folder[] = "/tmp/fuzz-helper-commands-XXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    g_configFolder = folder;
    std::atexit(removeConfigFolder);
    for (const auto &file : CONFIG_FILES)
        writeFile(g_configFolder + "/" + file.name, file.content);
}

// The engines' socket, this process's own in a folder of its own (the
// configuration folder, mode 0700), as the client's are; it stays open for
// the whole run.
void listenAtEngineSocket()
{
    g_socket = g_configFolder + "/engine";
    if (listenAtLocalSocket(g_socket) < 0)
        std::abort();
}

// A listener of this process's user, as the client's destinations may be;
// it stays open for the whole run.
void listenAtLoopback()
{
    int port = 0;
    if (listenOnLoopback(port) < 0)
        std::abort();
    g_port = std::to_string(port);
}

void replaceAll(std::string &word, const std::string &placeholder, const std::string &value)
{
    for (std::size_t at = word.find(placeholder); at != std::string::npos;
         at = word.find(placeholder, at + value.size()))
        word.replace(at, placeholder.size(), value);
}

std::string substituted(std::string word)
{
    replaceAll(word, "@CONFIG@", g_configFolder);
    replaceAll(word, "@SOCKET@", g_socket);
    replaceAll(word, "@PORT@", g_port);
    return word;
}

std::list<std::string> words(const std::uint8_t *data, std::size_t size)
{
    std::list<std::string> result;
    const char *const begin = reinterpret_cast<const char *>(data);
    const char *const end = begin + size;
    for (const char *start = begin;; ++start) {
        const char *const stop = std::find(start, end, '\0');
        result.push_back(substituted(std::string(start, stop)));
        if (stop == end)
            return result;
        start = stop;
    }
}

// The program and arguments the command would run with, as far as it tells
// them without running.
std::list<std::string> commandLine(const stelvane::Command &command)
{
    if (const auto *program = dynamic_cast<const stelvane::ProgramCommand *>(&command)) {
        const std::string name = program->program();
        if (name != stelvane::PlatformPrograms::ROUTE && name != stelvane::PlatformPrograms::IFCONFIG
            && name != stelvane::PlatformPrograms::NETWORKSETUP)
            std::abort();
        std::list<std::string> line = program->arguments();
        line.push_front(name);
        return line;
    }
    if (const auto *openVpn = dynamic_cast<const stelvane::OpenVpnCommand *>(&command))
        return openVpn->arguments("/proc/self/fd/3");
    if (const auto *openConnect = dynamic_cast<const stelvane::OpenConnectCommand *>(&command))
        return openConnect->arguments("vpnc-script");
    if (const auto *failure = dynamic_cast<const stelvane::ExceptionCommand *>(&command))
        return {failure->report()};
    if (const auto *unknown = dynamic_cast<const stelvane::UnknownCommand *>(&command))
        return {unknown->report()};
    return {};
}

bool holds(const std::list<std::string> &texts, const std::string &part)
{
    return std::any_of(texts.begin(), texts.end(),
                       [&part](const std::string &text) { return text.find(part) != std::string::npos; });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    makeConfigFolder();
    listenAtEngineSocket();
    listenAtLoopback();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::list<std::string> arguments = words(data, size);
    const std::string secretLine = arguments.front();
    arguments.pop_front();
    const std::string command = arguments.empty() ? std::string() : arguments.front();
    if (!arguments.empty())
        arguments.pop_front();
    std::unique_ptr<stelvane::Command> built;
    try {
        built = stelvane::CommandFactory(command, arguments, secretLine).createCommand();
    } catch (const stelvane::ExecFailedException &) {
        return 0;
    } catch (const stelvane::SecurityException &) {
        return 0;
    }
    if (!built)
        std::abort();
    const std::list<std::string> line = commandLine(*built);
    // A secret that shows in a command line or a refusal came from standard
    // input, unless the caller wrote it among the arguments too.
    const bool secretShown = stelvane::ArgumentRules::isEngineSecret(secretLine) && holds(line, secretLine)
                             && !holds(arguments, secretLine) && command.find(secretLine) == std::string::npos;
    if (secretShown)
        std::abort();
    return 0;
}
