#include "system/NativeSettings.h"

// The process's own folder in /proc takes no new entry, even root's: Qt finds
// no file there, makes none, and keeps what is written in memory.
std::string NativeSettings::memoryFolder()
{
    return "/proc/self/orvalvpn-settings";
}
