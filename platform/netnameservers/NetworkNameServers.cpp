#include "system/NetworkNameServers.h"

#include <fstream>
#include <sstream>

namespace {

// The networksetup stand-in's block of the file as the network gave it,
// each line kept behind SAVED_LINE (platform/standins/NameServerFile).
const std::string SAVED_START = "# networksetup saved original:";
const std::string SAVED_LINE = "#|";
const std::string SAVED_END = "# networksetup saved end";

// The server of a "nameserver ADDRESS" line; empty for any other line.
std::string serverOf(const std::string &line)
{
    std::istringstream words(line);
    std::string keyword;
    std::string server;
    return words >> keyword >> server && keyword == "nameserver" ? server : std::string();
}

} // namespace

std::vector<std::string> NetworkNameServers::current()
{
    std::ifstream file("/etc/resolv.conf");
    std::vector<std::string> active;
    std::vector<std::string> saved;
    bool hasSaved = false;
    bool inSaved = false;
    for (std::string line; std::getline(file, line);) {
        if (line == SAVED_START) {
            hasSaved = inSaved = true;
        } else if (inSaved && line.compare(0, SAVED_END.size(), SAVED_END) == 0) {
            inSaved = false;
        } else if (inSaved && line.compare(0, SAVED_LINE.size(), SAVED_LINE) == 0) {
            const std::string server = serverOf(line.substr(SAVED_LINE.size()));
            if (!server.empty())
                saved.push_back(server);
        } else if (!inSaved) {
            const std::string server = serverOf(line);
            if (!server.empty())
                active.push_back(server);
        }
    }
    // While the client has set its own, the network's are the saved lines.
    return hasSaved ? saved : active;
}
