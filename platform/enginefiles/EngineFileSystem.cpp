/*
 * Makes memory files whose size and contents can be frozen by seals, names a descriptor by its
 * /proc path, and tells whether a file lies on procfs.
 */
#include "helper/EngineFileSystem.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/vfs.h>

int stelvane::EngineFileSystem::newSealable()
{
    return memfd_create("engine-file", MFD_ALLOW_SEALING);
}

bool stelvane::EngineFileSystem::seal(int fd)
{
    // After these seals, the size and contents are fixed and no further seal can be added.
    return fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0;
}

std::string stelvane::EngineFileSystem::enginePath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

bool stelvane::EngineFileSystem::answersByReader(int fd)
{
    struct statfs fileSystem
    {};
    // A failed fstatfs also yields true, as does a procfs file.
    return fstatfs(fd, &fileSystem) != 0 || fileSystem.f_type == PROC_SUPER_MAGIC;
}

bool stelvane::EngineFileSystem::answersByReader(const std::string &path)
{
    struct statfs fileSystem
    {};
    return statfs(path.c_str(), &fileSystem) != 0 || fileSystem.f_type == PROC_SUPER_MAGIC;
}
