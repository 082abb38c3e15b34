// Check only, never used by a real build: the part of Apple's <malloc/malloc.h>
// the macOS layer uses.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _malloc_zone_t malloc_zone_t;
// Frees what it can of the zone's free memory (every zone when zone is NULL),
// up to goal bytes (0: as much as possible); gives the bytes released.
size_t malloc_zone_pressure_relief(malloc_zone_t* zone, size_t goal);

#ifdef __cplusplus
}
#endif
