# The portable-code check of the libc++ build (scripts/test-libcxx sets
# VESPERUN_PORTABLE_CHECK): every portable source is compiled with
# tests/portable/poison.h force-included, which poisons the names only glibc
# and Linux have. Linux-only sources are those the build picks per host:
# src/platform/linux (and the Linux window), tests named *_linux_tests.cpp,
# and the crash children with their file-step interposer.
option(VESPERUN_PORTABLE_CHECK "Refuse glibc- and Linux-only names in portable sources" OFF)

set(VESPERUN_LINUX_ONLY_SOURCES
    "(/src/platform/linux/|/src/shell/(gtk|loader)/|_linux_tests\\.cpp$|/tests/crash_points/|/tests/[a-z_]+_crash/)")

function(vesperun_mark_portable)
  if(NOT VESPERUN_PORTABLE_CHECK)
    return()
  endif()
  foreach(source ${ARGN})
    if(NOT source MATCHES "${VESPERUN_LINUX_ONLY_SOURCES}" AND source MATCHES "\\.(cpp|mm)$")
      set_property(SOURCE ${source} APPEND PROPERTY COMPILE_OPTIONS
                   "-include${PROJECT_SOURCE_DIR}/tests/portable/poison.h")
    endif()
  endforeach()
endfunction()
