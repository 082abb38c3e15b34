// Check only, never used by a real build: declarations of Apple's C library
// that glibc lacks, force-included into every checked file.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// <stdio.h>: int renamex_np(const char *from, const char *to, unsigned int flags);
int renamex_np(const char* from, const char* to, unsigned int flags);
// <stdio.h>: exchange the two paths in one step (macOS 10.12).
#define RENAME_SWAP 0x00000002
// <stdio.h>: fail when the target exists.
#define RENAME_EXCL 0x00000004

#ifdef __cplusplus
}
#endif
