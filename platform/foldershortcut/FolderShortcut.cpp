#include "system/FolderShortcut.h"

#include <sys/stat.h>

std::string FolderShortcut::of(int folder, const std::string &path)
{
    const std::string link = "/proc/self/fd/" + std::to_string(folder);
    struct stat throughLink
    {};
    struct stat held
    {};
    // Without /proc mounted, the folder's own path is all there is.
    if (::stat(link.c_str(), &throughLink) != 0 || ::fstat(folder, &held) != 0 || throughLink.st_dev != held.st_dev
        || throughLink.st_ino != held.st_ino)
        return path;
    return link;
}
