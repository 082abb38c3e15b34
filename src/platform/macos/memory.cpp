#include "platform/memory.hpp"

#include <malloc/malloc.h>

namespace platform {

void release_free_memory() {
    // Asks every malloc zone to give back as much free memory as it can.
    ::malloc_zone_pressure_relief(nullptr, 0);
}

} // namespace platform
