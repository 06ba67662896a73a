#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace engines {

// The command line the helper starts the OpenConnect engine with:
//   SERVER [--verbose] --vyx-socket-cmd-fd PATH --vyx-socket-cmd-fd-write PATH
//          --script PATH [--no-dtls] --reconnect-timeout SECONDS
struct OpenConnectEngineOptions
{
    std::string server;
    bool verbose = false;
    std::string commandSocket;
    std::string commandWriteSocket;
    std::string script;
    bool disableDtls = false;
    int reconnectTimeout = 0;

    // Throws std::invalid_argument naming what is wrong.
    static OpenConnectEngineOptions parse(const std::vector<std::string> &arguments);
};

} // namespace engines
