/*
 * Gives an empty path for the memory folder on macOS.
 */
#include "system/NativeSettings.h"

std::string NativeSettings::memoryFolder()
{
    return std::string();
}
