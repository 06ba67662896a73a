/*
 * Builds and starts the OpenConnect engine. The constructor refuses malformed arguments up front;
 * holdCommandSockets and setEngineSecret must both run before execute, which otherwise throws
 * ExecFailedException. execute verifies the engine program and the vpnc script against their
 * expected places and checksums, keeps a descriptor of the verified program, and then, off macOS,
 * requires that only root can change the script path. It then ignores SIGPIPE and hands that
 * descriptor, the arguments and two environment entries to exec.
 */
#include "helper/OpenConnectCommand.h"

#include "helper/ArgumentRules.h"
#include "helper/CallerSocket.h"
#include "helper/EngineCaller.h"
#include "helper/ExecFailedException.h"
#include "helper/IllegalArgumentException.h"
#include "helper/RootOnlyPath.h"
#include "helper/SecurityCheck.h"
#include "helper/SecurityException.h"

#include <csignal>
#include <iostream>
#include <unistd.h>

namespace stelvane {

OpenConnectCommand::OpenConnectCommand(std::string program, std::string server, bool verbose, std::string commandSocket,
                                       std::string commandWriteSocket, std::string scriptPath, bool disableDtls,
                                       int reconnectTimeout)
    : m_program(std::move(program))
    , m_server(std::move(server))
    , m_verbose(verbose)
    , m_commandSocket(std::move(commandSocket))
    , m_commandWriteSocket(std::move(commandWriteSocket))
    , m_scriptPath(std::move(scriptPath))
    , m_disableDtls(disableDtls)
    , m_reconnectTimeout(reconnectTimeout)
{
    // Each check throws with the argument's own name, so the caller learns which value was
    // refused.
    if (!ArgumentRules::isHttpsServer(m_server))
        throw IllegalArgumentException("server", m_server);
    if (!ArgumentRules::isPlainValue(m_commandSocket))
        throw IllegalArgumentException("cmd_fd_socket", m_commandSocket);
    if (!ArgumentRules::isPlainValue(m_commandWriteSocket))
        throw IllegalArgumentException("cmd_fd_write_socket", m_commandWriteSocket);
    if (!ArgumentRules::isPlainValue(m_scriptPath))
        throw IllegalArgumentException("PathToVpncScript", m_scriptPath);
    if (m_reconnectTimeout < 0)
        throw IllegalArgumentException("reconnect_timeout", std::to_string(m_reconnectTimeout));
}

OpenConnectCommand::~OpenConnectCommand() = default;

void OpenConnectCommand::holdCommandSockets()
{
    // The sockets are checked at this point, not when the engine later connects.
    m_command = std::make_unique<CallerSocket>("cmd_fd_socket", m_commandSocket);
    m_commandWrite = std::make_unique<CallerSocket>("cmd_fd_write_socket", m_commandWriteSocket);
}

void OpenConnectCommand::setEngineSecret(const EngineSecret &secret)
{
    // Only the text is kept; its form was already checked when the EngineSecret was made.
    m_engineSecret = secret.text();
}

std::list<std::string> OpenConnectCommand::arguments(const std::string &scriptArgument) const
{
    std::list<std::string> a = {m_server};
    if (m_verbose)
        a.push_back("--verbose");
    // Before holdCommandSockets the given socket paths are used, and afterwards the held sockets'
    // engine paths.
    a.insert(a.end(),
             {"--vyx-socket-cmd-fd", m_command ? m_command->enginePath() : m_commandSocket, "--vyx-socket-cmd-fd-write",
              m_commandWrite ? m_commandWrite->enginePath() : m_commandWriteSocket, "--script", scriptArgument});
    if (m_disableDtls)
        a.push_back("--no-dtls");
    a.insert(a.end(), {"--reconnect-timeout", std::to_string(m_reconnectTimeout)});
    return a;
}

int OpenConnectCommand::execute()
{
    int engine = -1;
    std::string script;
    try {
        const SecurityCheck check;
        check.helpersPathVerified(m_program);
        check.resourcesAppBinPathVerified(m_scriptPath);
        // Both paths are replaced by their verified forms, and those forms are what later steps
        // use.
        const std::string program = check.ownFileVerified(m_program, "Helpers/openconnect", 404);
        script = check.ownFileVerified(m_scriptPath, "Resources/app/bin/vpnc-script", 405);
        // The opened descriptor, not the path, is what exec is handed, so a file swapped in after
        // the checksum check cannot be started.
        engine = check.openVerified(program, SecurityCheck::OPENCONNECTCHECKSUM);
        check.checkChecksum(script, SecurityCheck::VPNCSCRIPTCHECKSUM);
    } catch (const SecurityException &e) {
        // engine is non-negative only when checkChecksum throws after openVerified has succeeded.
        if (engine >= 0)
            close(engine);
        // Only the error code reaches stderr; the exit status comes from the exception.
        std::cerr << "OpenConnect: Err " << e.code() << std::endl;
        return e.exitStatus();
    }
#ifndef __APPLE__
    // The engine runs the script as root, by its path, long after its digest
    // was checked: only root may be able to change it meanwhile. (On macOS
    // the bundle lies in /Applications, which the admin group may change.)
    const std::string unsafe = RootOnlyPath::unsafePart(script);
    // A non-empty result names the part of the path that someone other than root may change.
    if (!unsafe.empty()) {
        close(engine);
        throw ExecFailedException(script, {}, "refusing to run it as root: others than root may change " + unsafe);
    }
#endif
    // Every path that throws here closes engine first, so the descriptor is not left open.
    if (m_engineSecret.empty() || !m_command || !m_commandWrite) {
        close(engine);
        throw ExecFailedException(m_program, {}, "the engine has no secret to show the client or no checked sockets");
    }
    // The engine leaves SIGPIPE as it finds it: a write to a connection the
    // server reset (a server restarted while the computer slept) would end
    // it, where the failed write leads to its reconnection.
    std::signal(SIGPIPE, SIG_IGN);
    // The environment entries given are just the secret variable and the EngineCaller entry for
    // the caller's uid.
    exec(engine, m_program, arguments(script),
         {std::string(ENGINE_SECRET_VARIABLE) + "=" + m_engineSecret, EngineCaller::entry(getuid())});
    // Reached only if exec returns.
    return -1;
}

} // namespace stelvane
