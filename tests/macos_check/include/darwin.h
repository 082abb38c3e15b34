// Check only, never used by a real build: declarations of Apple's C library
// that glibc lacks, force-included into every checked file.
#pragma once

#include <spawn.h>

#ifdef __cplusplus
extern "C" {
#endif

// <stdio.h>: int renamex_np(const char *from, const char *to, unsigned int flags);
int renamex_np(const char* from, const char* to, unsigned int flags);
// <stdio.h>: exchange the two paths in one step (macOS 10.12).
#define RENAME_SWAP 0x00000002
// <stdio.h>: fail when the target exists.
#define RENAME_EXCL 0x00000004

// <spawn.h>: a posix_spawnattr_setflags flag (Apple's extension): the child
// gets only the descriptors that file actions name.
#define POSIX_SPAWN_CLOEXEC_DEFAULT 0x4000
// <spawn.h>: int posix_spawn_file_actions_addinherit_np(posix_spawn_file_actions_t *, int filedes);
// (macOS 10.7)
int posix_spawn_file_actions_addinherit_np(posix_spawn_file_actions_t* actions, int filedes);

#ifdef __cplusplus
}
#endif

// <sys/stat.h>: struct stat's modification time, struct timespec st_mtimespec
// (glibc's is st_mtim, of the same type).
#define st_mtimespec st_mtim
// <sys/stat.h>: struct stat's status change time, struct timespec st_ctimespec.
#define st_ctimespec st_ctim
