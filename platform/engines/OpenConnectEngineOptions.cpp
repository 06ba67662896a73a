/*
 * Parses the engine's command line into options. The first argument must be the https server, and
 * each later argument is a flag or an option that takes the next argument as its value. Each error
 * throws std::invalid_argument naming the problem.
 */
#include "OpenConnectEngineOptions.h"

namespace engines {

namespace {

// Accepts only text that std::stoi reads to its end with a value in [minimum, maximum]. For
// example, "30s" stops after two characters and is refused, and "" makes stoi throw, which leaves
// used at 0.
int parseNumber(const std::string &option, const std::string &text, int minimum, int maximum)
{
    size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception &) {
        used = 0;
    }
    if (used == 0 || used != text.size() || value < minimum || value > maximum)
        throw std::invalid_argument(option + ": not a number in range: \"" + text + "\"");
    return value;
}

} // namespace

OpenConnectEngineOptions OpenConnectEngineOptions::parse(const std::vector<std::string> &arguments)
{
    if (arguments.empty() || arguments.front().rfind("https://", 0) != 0)
        throw std::invalid_argument("the first argument must be the server's https:// address");
    OpenConnectEngineOptions options;
    options.server = arguments.front();
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string &option = arguments[i];
        // Takes the next argument as the value and steps i past it, so the loop does not read the
        // value as an option.
        auto value = [&]() -> const std::string & {
            if (i + 1 >= arguments.size())
                throw std::invalid_argument(option + " needs a value");
            return arguments[++i];
        };
        if (option == "--verbose")
            options.verbose = true;
        else if (option == "--no-dtls")
            options.disableDtls = true;
        else if (option == "--vyx-socket-cmd-fd")
            options.commandSocket = value();
        else if (option == "--vyx-socket-cmd-fd-write")
            options.commandWriteSocket = value();
        else if (option == "--script")
            options.script = value();
        else if (option == "--reconnect-timeout")
            options.reconnectTimeout = parseNumber(option, value(), 0, 1 << 30);
        else
            throw std::invalid_argument("unknown option \"" + option + "\"");
    }
    // These checks come after the loop, so the options may appear in any order.
    if (options.commandSocket.empty() || options.commandWriteSocket.empty())
        throw std::invalid_argument("both command channel sockets are required");
    if (options.script.empty())
        throw std::invalid_argument("--script is required");
    return options;
}

} // namespace engines
