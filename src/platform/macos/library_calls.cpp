// The system's libcurl and the built-in libarchive are linked: their calls
// are simply the functions themselves.
#include "platform/library_calls.hpp"

namespace platform {

#define VESPERUN_LINKED_CALL(name) &::name,

Result<const CurlCalls*> curl_calls() {
    static const CurlCalls calls{VESPERUN_CURL_CALLS(VESPERUN_LINKED_CALL)};
    return &calls;
}

Result<const ArchiveCalls*> archive_calls() {
    static const ArchiveCalls calls{VESPERUN_ARCHIVE_CALLS(VESPERUN_LINKED_CALL)};
    return &calls;
}

#undef VESPERUN_LINKED_CALL

} // namespace platform
