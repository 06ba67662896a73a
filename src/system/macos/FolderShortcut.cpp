/*
 * On macOS the folder's own path serves as its shortcut, and the first argument is ignored.
 */
#include "system/FolderShortcut.h"

std::string FolderShortcut::of(int, const std::string &path)
{
    return path;
}
