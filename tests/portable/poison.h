// Force-included (-include) into every portable source by the libc++ check
// build (scripts/test-libcxx): the system headers first, then the names that
// exist only in glibc or Linux are poisoned, so portable code that uses one
// fails to compile here as it would on a Mac. Linux-only code lives in files
// the build picks per host (src/platform/linux/, tests named *_linux_tests.cpp
// and the crash children), which do not get this header.
#pragma once

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// std::list has a member named splice, like the Linux call poisoned below: its
// declarations come first, so portable code may hold lists.
#include <list>

// struct stat: macOS names the times st_mtimespec and so on (platform/file_time.hpp).
// The st_mtime macros glibc defines through these stay usable: a macro made
// before the poison may expand to a poisoned name.
#pragma GCC poison st_mtim st_atim st_ctim
// Flags and calls macOS lacks (macros are undefined first: poisoning a
// macro only warns).
#undef O_TMPFILE
#undef O_PATH
#undef O_DIRECT
#undef O_NOATIME
#undef O_LARGEFILE
#undef RENAME_EXCHANGE
#undef RENAME_NOREPLACE
#undef RENAME_WHITEOUT
#undef MSG_NOSIGNAL
#undef MSG_MORE
#undef SOCK_CLOEXEC
#undef SOCK_NONBLOCK
#undef CLONE_NEWUSER
#undef CLONE_NEWNS
#undef CLONE_NEWPID
#undef CLONE_NEWNET
#pragma GCC poison O_TMPFILE O_PATH O_DIRECT O_NOATIME O_LARGEFILE
#pragma GCC poison renameat2 RENAME_EXCHANGE RENAME_NOREPLACE RENAME_WHITEOUT
#pragma GCC poison pipe2 dup3 accept4 MSG_NOSIGNAL MSG_MORE SOCK_CLOEXEC SOCK_NONBLOCK
#pragma GCC poison unshare setns CLONE_NEWUSER CLONE_NEWNS CLONE_NEWPID CLONE_NEWNET
#pragma GCC poison statx syncfs fallocate posix_fallocate posix_fadvise readahead
#pragma GCC poison memfd_create copy_file_range splice tee vmsplice mremap
#pragma GCC poison sched_getaffinity sched_setaffinity get_nprocs get_nprocs_conf sysinfo
#pragma GCC poison prctl personality pthread_getattr_np pthread_tryjoin_np
#pragma GCC poison program_invocation_name program_invocation_short_name secure_getenv
#pragma GCC poison getauxval malloc_trim malloc_usable_size mallinfo mallinfo2
#pragma GCC poison epoll_create epoll_create1 epoll_ctl epoll_wait inotify_init inotify_init1
#pragma GCC poison eventfd signalfd timerfd_create getrandom gettid tgkill
#pragma GCC poison posix_spawn_file_actions_addclosefrom_np canonicalize_file_name
#pragma GCC poison strchrnul mempcpy rawmemchr get_current_dir_name euidaccess eaccess
