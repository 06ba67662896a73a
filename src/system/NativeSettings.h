#pragma once

#include <string>

// Where the program's native settings store (QSettings()) is kept. macOS
// keeps it in the system's preferences daemon, which brings it onto the disk
// by itself (system/macos): Qt's store serves as it is. Other systems give
// Qt's INI file, which Qt replaces on the calling thread behind a lock file,
// waiting on two syncs to the disk at each write (platform/nativesettings):
// there the client keeps the store in memory and writes the file itself
// (PreferenceFile), in a folder where no file can ever be made.
namespace NativeSettings {

// That folder; empty where the system's own store serves.
std::string memoryFolder();

} // namespace NativeSettings
