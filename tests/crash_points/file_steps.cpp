// Wraps the C library's calls that create, write, link, flush, rename or
// remove files, and kills the process with SIGKILL just before the N-th of them, as
// a crash or power cut at that point would. Linked into the crash children
// only.
#include "crash_points/file_steps.hpp"

#include <cstdarg>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Counts the file-system changes still allowed before the kill. A negative value turns counting
// off, and it stays so until crash_after sets it. For example, after crash_after(2) the first two
// counted calls take it from 2 to 1 and then to 0, and the third call raises SIGKILL before the
// real call runs.
long g_left = -1;

// Runs at the start of every wrapper, before forwarding. SIGKILL cannot be caught or ignored, so
// the call that reaches zero never reaches the C library, just as if the power were cut right
// then.
void step() {
    if (g_left < 0)
        return;
    if (g_left == 0)
        ::raise(SIGKILL);
    --g_left;
}

// RTLD_NEXT finds the next definition of the name after this object in lookup order, which is the
// C library's own function. Without it the wrapper would end up calling itself.
template <class F> F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// Only opens that can write, create or truncate count as steps. A plain O_RDONLY open has none of
// these bits, so it passes without being counted.
bool changes(int flags) {
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
}

// The mode argument is only passed when O_CREAT or O_TMPFILE is set. Reading it with va_arg in any
// other case would read an argument the caller never supplied, so 0 is used instead.
mode_t mode_of(int flags, va_list args) {
    return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    // The mode is taken from the variadic arguments before the step, so a kill happens before any
    // part of the call has run.
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    if (changes(flags))
        step();
    // Resolved once, on the first call, and cached in the function-local static. The real open
    // reads the forwarded mode only when the flags ask for it.
    static auto next = real<int (*)(const char*, int, ...)>("open");
    return next(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    if (changes(flags))
        step();
    static auto next = real<int (*)(const char*, int, ...)>("open64");
    return next(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    if (changes(flags))
        step();
    static auto next = real<int (*)(int, const char*, int, ...)>("openat");
    return next(dir, path, flags, mode);
}

ssize_t write(int fd, const void* data, size_t size) {
    // Every write counts, whatever the descriptor, so output to pipes or the terminal also moves
    // the crash point.
    step();
    static auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
    return next(fd, data, size);
}

int link(const char* from, const char* to) {
    step();
    static auto next = real<int (*)(const char*, const char*)>("link");
    return next(from, to);
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
    step();
    static auto next = real<int (*)(int, const char*, int, const char*, int)>("linkat");
    return next(from_dir, from, to_dir, to, flags);
}

int fsync(int fd) {
    step();
    static auto next = real<int (*)(int)>("fsync");
    return next(fd);
}

int rename(const char* from, const char* to) {
    step();
    static auto next = real<int (*)(const char*, const char*)>("rename");
    return next(from, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
    step();
    static auto next = real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return next(from_dir, from, to_dir, to, flags);
}

int mkdir(const char* path, mode_t mode) {
    step();
    static auto next = real<int (*)(const char*, mode_t)>("mkdir");
    return next(path, mode);
}

int remove(const char* path) {
    step();
    static auto next = real<int (*)(const char*)>("remove");
    return next(path);
}

int unlink(const char* path) {
    step();
    static auto next = real<int (*)(const char*)>("unlink");
    return next(path);
}

int unlinkat(int dir, const char* path, int flags) {
    step();
    static auto next = real<int (*)(int, const char*, int)>("unlinkat");
    return next(dir, path, flags);
}

int mkdirat(int dir, const char* path, mode_t mode) {
    step();
    static auto next = real<int (*)(int, const char*, mode_t)>("mkdirat");
    return next(dir, path, mode);
}

int rmdir(const char* path) {
    step();
    static auto next = real<int (*)(const char*)>("rmdir");
    return next(path);
}

int utimensat(int dir, const char* path, const struct timespec times[2], int flags) {
    step();
    static auto next = real<int (*)(int, const char*, const struct timespec*, int)>("utimensat");
    return next(dir, path, times, flags);
}

int futimens(int fd, const struct timespec times[2]) {
    step();
    static auto next = real<int (*)(int, const struct timespec*)>("futimens");
    return next(fd, times);
}

} // extern "C"

// Sets the counter for the counted calls that follow. crash_after(0) kills at the next one, and -1
// turns the crash off.
void crash_after(long steps) {
    g_left = steps;
}
