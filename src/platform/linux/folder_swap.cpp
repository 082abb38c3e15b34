// renameat2 with RENAME_EXCHANGE (Linux 3.15; glibc's wrapper since 2.28).
#include "platform/folder_swap.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {
namespace {

int exchange(const char* a, const char* b) {
#ifdef RENAME_EXCHANGE
    return ::renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE);
#else
    constexpr unsigned kRenameExchange = 1u << 1;
    return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, a, AT_FDCWD, b, kRenameExchange));
#endif
}

} // namespace

Swap swap_paths(const std::filesystem::path& a, const std::filesystem::path& b, int& error) {
    if (exchange(a.c_str(), b.c_str()) == 0)
        return Swap::Done;
    error = errno;
    // Old kernels lack the call; some file systems (and overlay setups) reject
    // the flag with EINVAL.
    if (error == ENOSYS || error == EINVAL || error == EOPNOTSUPP)
        return Swap::Unsupported;
    return Swap::Failed;
}

} // namespace platform
