#pragma once
// The calls the launcher makes into libcurl (downloads) and libarchive
// (unpacking an update), found when they are first wanted. On Linux the
// libraries are opened then: together they bring some forty others, which a
// start that downloads and unpacks nothing (a status, a play, the window)
// would otherwise load and relocate every time. On macOS libcurl is the
// system's and libarchive is built in, so the calls are simply linked.
#include "app/result.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <curl/curl.h>

namespace platform {

#define VESPERUN_CURL_CALLS(X)                                                                  \
    X(curl_global_init)                                                                         \
    X(curl_easy_init)                                                                           \
    X(curl_easy_setopt)                                                                         \
    X(curl_easy_perform)                                                                        \
    X(curl_easy_getinfo)                                                                        \
    X(curl_easy_cleanup)                                                                        \
    X(curl_easy_strerror)

#define VESPERUN_ARCHIVE_CALLS(X)                                                               \
    X(archive_read_new)                                                                         \
    X(archive_read_free)                                                                        \
    X(archive_read_support_filter_gzip)                                                         \
    X(archive_read_support_format_tar)                                                          \
    X(archive_read_open_filename)                                                               \
    X(archive_read_next_header)                                                                 \
    X(archive_read_data_block)                                                                  \
    X(archive_write_disk_new)                                                                   \
    X(archive_write_disk_set_options)                                                           \
    X(archive_write_header)                                                                     \
    X(archive_write_data_block)                                                                 \
    X(archive_write_finish_entry)                                                               \
    X(archive_write_close)                                                                      \
    X(archive_write_free)                                                                       \
    X(archive_error_string)                                                                     \
    X(archive_entry_pathname)                                                                   \
    X(archive_entry_set_pathname)                                                               \
    X(archive_entry_hardlink)                                                                   \
    X(archive_entry_set_hardlink)                                                               \
    X(archive_entry_symlink)                                                                    \
    X(archive_entry_filetype)                                                                   \
    X(archive_entry_size)                                                                       \
    X(archive_entry_size_is_set)

#define VESPERUN_CALL_FIELD(name) decltype(&::name) name;

/// libcurl's calls, each under its own name.
struct CurlCalls {
    VESPERUN_CURL_CALLS(VESPERUN_CALL_FIELD)
};

/// libarchive's calls, each under its own name.
struct ArchiveCalls {
    VESPERUN_ARCHIVE_CALLS(VESPERUN_CALL_FIELD)
};

#undef VESPERUN_CALL_FIELD

/// The calls, or why the library cannot be used. Found once; any thread.
Result<const CurlCalls*> curl_calls();
Result<const ArchiveCalls*> archive_calls();

} // namespace platform
