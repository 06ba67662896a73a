#include "helper/RootExec.h"

// clang-format off
#error "RootExec on macOS: becomeWholeRoot() must make root the real, effective and saved user and group with no supplementary groups (setgroups, then setgid(0) and setuid(0) while the effective user is root), or fail; execOpenFile() must run exactly the file open at fd, whatever its path names by now (macOS has no fexecve), with the arguments and environment given, and return only when it cannot."
// clang-format on
