// Check only, never used by a real build: from Apple's <mach-o/dyld.h>.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// int _NSGetExecutablePath(char *buf, uint32_t *bufsize);
// 0 and the path when it fits; -1 and *bufsize set to the size needed when not.
int _NSGetExecutablePath(char* buf, uint32_t* bufsize);

#ifdef __cplusplus
}
#endif
