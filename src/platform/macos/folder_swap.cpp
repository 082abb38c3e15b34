// renamex_np with RENAME_SWAP (macOS 10.12; APFS and HFS+).
#include "platform/folder_swap.hpp"

#include <cerrno>
#include <cstdio>

namespace platform {

Swap swap_paths(const std::filesystem::path& a, const std::filesystem::path& b, int& error) {
    if (::renamex_np(a.c_str(), b.c_str(), RENAME_SWAP) == 0)
        return Swap::Done;
    error = errno;
    if (error == ENOTSUP || error == EINVAL || error == ENOSYS)
        return Swap::Unsupported;
    return Swap::Failed;
}

} // namespace platform
