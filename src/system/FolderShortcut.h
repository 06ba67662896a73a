#pragma once

#include <string>

// A short path to a folder held open. A local socket's address holds a path
// of only 107 bytes (103 on macOS), and a folder's own path may be longer (a
// long home's cache folder): the socket is bound and reached through this
// one instead. Linux answers with the kernel's link to the open folder,
// /proc/self/fd/N (platform/foldershortcut); macOS has no such link and
// answers with the folder's own path, which for the per-user temporary
// folder, the only private folder the client takes there, is short
// (system/macos).
namespace FolderShortcut {

// A path that reaches the folder open at descriptor `folder`, whose own path
// is `path`, for as long as the descriptor stays open.
std::string of(int folder, const std::string &path);

} // namespace FolderShortcut
