// Preloaded into a GUI run by tst_freshstart_lab: records each disk sync its
// main thread waits for (fsync, fdatasync, sync_file_range, syncfs, msync) as
// a line "sync NAME", each file it makes or may make (an open that creates)
// as "create PATH", each rename as "rename PATH" (the new name), and the
// moment its window shows (the GUI driver's "window-shown" line) as "shown",
// in the file ORVAL_SYNC_RECORD names. The programs the run starts are not
// recorded: it leaves their environment without itself.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
int g_record = -1;

void note(const char *line)
{
    if (g_record >= 0 && ::write(g_record, line, std::strlen(line)) < 0)
        g_record = -1;
}

bool onMainThread()
{
    return ::syscall(SYS_gettid) == ::getpid();
}

void noteSync(const char *name)
{
    if (!onMainThread())
        return;
    char line[64];
    std::snprintf(line, sizeof line, "sync %s\n", name);
    note(line);
}

void notePath(const char *what, const char *path)
{
    if (!onMainThread() || !path)
        return;
    char line[4200];
    std::snprintf(line, sizeof line, "%s %s\n", what, path);
    note(line);
}

template<typename Call>
Call next(const char *name)
{
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

// The mode an open that may make a file is given; noted with its path.
mode_t modeNoting(const char *path, int flags, va_list arguments)
{
    const bool creates = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
    if (!creates)
        return 0;
    notePath("create", path);
    return mode_t(va_arg(arguments, int));
}

// Opens through the next `name` (open or open64), noting a file it may make.
int openNoting(const char *name, const char *path, int flags, va_list arguments)
{
    const mode_t mode = modeNoting(path, flags, arguments);
    return next<int (*)(const char *, int, ...)>(name)(path, flags, mode);
}

// As openNoting, for openat and openat64.
int openAtNoting(const char *name, int folder, const char *path, int flags, va_list arguments)
{
    const mode_t mode = modeNoting(path, flags, arguments);
    return next<int (*)(int, const char *, int, ...)>(name)(folder, path, flags, mode);
}

__attribute__((constructor)) void openRecord()
{
    if (const char *path = std::getenv("ORVAL_SYNC_RECORD"))
        g_record = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ::unsetenv("LD_PRELOAD");
    ::unsetenv("ORVAL_SYNC_RECORD");
}
} // namespace

extern "C" {

int fsync(int fd)
{
    noteSync("fsync");
    static const auto real = next<int (*)(int)>("fsync");
    return real(fd);
}

int fdatasync(int fd)
{
    noteSync("fdatasync");
    static const auto real = next<int (*)(int)>("fdatasync");
    return real(fd);
}

int syncfs(int fd) noexcept
{
    noteSync("syncfs");
    static const auto real = next<int (*)(int)>("syncfs");
    return real(fd);
}

int sync_file_range(int fd, off64_t offset, off64_t count, unsigned int flags)
{
    noteSync("sync_file_range");
    static const auto real = next<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range");
    return real(fd, offset, count, flags);
}

int msync(void *address, size_t length, int flags)
{
    noteSync("msync");
    static const auto real = next<int (*)(void *, size_t, int)>("msync");
    return real(address, length, flags);
}

int open(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int fd = openNoting("open", path, flags, arguments);
    va_end(arguments);
    return fd;
}

int open64(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int fd = openNoting("open64", path, flags, arguments);
    va_end(arguments);
    return fd;
}

int openat(int folder, const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int fd = openAtNoting("openat", folder, path, flags, arguments);
    va_end(arguments);
    return fd;
}

int openat64(int folder, const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int fd = openAtNoting("openat64", folder, path, flags, arguments);
    va_end(arguments);
    return fd;
}

int rename(const char *from, const char *to) noexcept
{
    notePath("rename", to);
    static const auto real = next<int (*)(const char *, const char *)>("rename");
    return real(from, to);
}

int renameat(int fromFolder, const char *from, int toFolder, const char *to) noexcept
{
    notePath("rename", to);
    static const auto real = next<int (*)(int, const char *, int, const char *)>("renameat");
    return real(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned int flags) noexcept
{
    notePath("rename", to);
    static const auto real = next<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2");
    return real(fromFolder, from, toFolder, to, flags);
}

size_t fwrite(const void *data, size_t size, size_t count, FILE *stream)
{
    static const char shown[] = "] window-shown";
    if (stream == stdout && ::memmem(data, size * count, shown, sizeof shown - 1))
        note("shown\n");
    static const auto real = next<size_t (*)(const void *, size_t, size_t, FILE *)>("fwrite");
    return real(data, size, count, stream);
}
}
