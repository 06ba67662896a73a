#pragma once
#include "helper/AbstractExecCommand.h"
#include "helper/EngineSecret.h"

#include <list>
#include <memory>
#include <string>

namespace stelvane {

class CallerSocket;

// Starts the bundle's OpenConnect engine.
class OpenConnectCommand : public AbstractExecCommand
{
public:
    // Refuses (IllegalArgumentException) a server other than
    // "https://host:port/", a negative time-out and a socket or script path
    // that reads as an option.
    OpenConnectCommand(std::string program, std::string server, bool verbose, std::string commandSocket,
                       std::string commandWriteSocket, std::string scriptPath, bool disableDtls, int reconnectTimeout);
    ~OpenConnectCommand() override;

    // Checks the two command sockets the engine is to connect to and holds
    // them for the engine (CallerSocket).
    void holdCommandSockets();

    // The client's secret for this run, which the engine shows first on each
    // command channel; it reaches the engine in its environment
    // (ENGINE_SECRET_VARIABLE), which only root may read.
    void setEngineSecret(const EngineSecret &secret);
    static constexpr char ENGINE_SECRET_VARIABLE[] = "VYX_CHANNEL_SECRET";

    int execute() override;
    // The engine's arguments, with `scriptArgument` after "--script" (and
    // the held command sockets, once there are, as theirs).
    std::list<std::string> arguments(const std::string &scriptArgument) const;

private:
    std::string m_program;
    std::string m_server;
    bool m_verbose;
    std::string m_commandSocket;
    std::string m_commandWriteSocket;
    std::unique_ptr<CallerSocket> m_command;
    std::unique_ptr<CallerSocket> m_commandWrite;
    std::string m_scriptPath;
    bool m_disableDtls;
    int m_reconnectTimeout;
    std::string m_engineSecret;
};

} // namespace stelvane
