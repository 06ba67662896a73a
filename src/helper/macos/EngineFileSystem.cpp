#include "helper/EngineFileSystem.h"

// clang-format off
#error "EngineFileSystem on macOS: newSealable() must return a new empty file, open across an exec, that only root can reach; seal() must make it unchangeable from then on by anyone, root too, or fail; enginePath() must name it so that an engine this process becomes opens that very file and no other; answersByReader() must be true for a file on a file system whose files answer by who opens them (such as /dev/fd) and whenever the file system cannot be told."
// clang-format on
