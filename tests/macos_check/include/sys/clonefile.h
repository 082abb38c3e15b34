// Check only, never used by a real build: Apple's <sys/clonefile.h> (macOS 10.12).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Don't follow a symbolic link at the source.
#define CLONE_NOFOLLOW 0x0001
int clonefile(const char* src, const char* dst, unsigned int flags);

#ifdef __cplusplus
}
#endif
