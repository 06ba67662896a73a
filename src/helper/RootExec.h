#pragma once

namespace stelvane {

// How the helper, set-uid root, becomes the program it runs. Off macOS the
// platform layer answers with setresgid, setresuid and fexecve
// (platform/rootexec); macOS has its body in helper/macos.
namespace RootExec {

// Makes root the process's real, effective and saved user and group, with no
// supplementary groups; false, with errno set, when it cannot.
bool becomeWholeRoot();
// Replaces this process with the very file open at `fd`, whatever its path
// names by now, given `argv` and `envp` (each ending in a null pointer).
// Returns only when it cannot, with errno set.
void execOpenFile(int fd, char *const argv[], char *const envp[]);

} // namespace RootExec

} // namespace stelvane
