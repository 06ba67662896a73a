#pragma once
#include <string>

namespace stelvane {

// What the system gives the files an engine reads (EngineFiles): an
// in-memory file that no one can change once it is sealed, which the engine
// opens by a path, and the file systems none of them may come from. Off
// macOS the platform layer answers with a sealed memfd that the engine opens
// as /proc/self/fd/N, and tells /proc by its magic number
// (platform/enginefiles); macOS has its body in helper/macos.
namespace EngineFileSystem {

// A new empty in-memory file, open across an exec, that seal() can close to
// every change; -1, with errno set, when the system gives none.
int newSealable();
// Closes the file of newSealable() open at `fd` to every change, by anyone,
// root too; false, with errno set, when it cannot.
bool seal(int fd);
// The path under which a program that this process becomes opens the file
// open at `fd`.
std::string enginePath(int fd);

// Whether the open file `fd`, or the file at `path`, lies on a file system
// whose files answer by who reads them, or the system cannot tell: on /proc
// the helper's own folder, read by the helper itself, shows what the caller
// could never read of a root process (its memory map, its open files). None
// is handed to an engine.
bool answersByReader(int fd);
bool answersByReader(const std::string &path);

} // namespace EngineFileSystem

} // namespace stelvane
