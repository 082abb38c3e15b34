#include "platform/memory.hpp"

#include <malloc.h>

namespace platform {

void release_free_memory() {
    // glibc keeps freed blocks in its per-thread arenas; this unmaps the free pages of all of them.
    ::malloc_trim(0);
}

} // namespace platform
