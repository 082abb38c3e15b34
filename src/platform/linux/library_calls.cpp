// libcurl and libarchive opened with dlopen when a download or an unpack
// first wants them.
#include "platform/library_calls.hpp"

#include <dlfcn.h>

#include <initializer_list>
#include <mutex>
#include <string>

namespace platform {
namespace {

// The first of the names that opens; the error of the last when none does.
Result<void*> open_first(std::initializer_list<const char*> names, const char* what) {
    std::string why;
    for (const char* name : names) {
        if (void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL))
            return handle;
        const char* error = ::dlerror();
        why = error != nullptr ? error : name;
    }
    return fail(std::string(what) + " cannot be loaded: " + why);
}

template <class Calls> struct Loaded {
    std::once_flag once;
    Calls calls{};
    std::string error;
};

// Fills `calls` from the library; the name of a call it lacks is the error.
#define VESPERUN_FIND_CALL(name)                                                                \
    calls.name = reinterpret_cast<decltype(calls.name)>(::dlsym(handle, #name));                \
    if (calls.name == nullptr)                                                                  \
        return fail(std::string(what) + " lacks " #name);

Result<void> find_curl(void* handle, CurlCalls& calls, const char* what) {
    VESPERUN_CURL_CALLS(VESPERUN_FIND_CALL)
    return {};
}

Result<void> find_archive(void* handle, ArchiveCalls& calls, const char* what) {
    VESPERUN_ARCHIVE_CALLS(VESPERUN_FIND_CALL)
    return {};
}

#undef VESPERUN_FIND_CALL

template <class Calls, class Find>
Result<const Calls*> load(Loaded<Calls>& loaded, std::initializer_list<const char*> names,
                          const char* what, Find find) {
    std::call_once(loaded.once, [&] {
        const auto handle = open_first(names, what);
        if (!handle) {
            loaded.error = handle.error();
            return;
        }
        // The library stays open for the life of the process.
        if (auto found = find(*handle, loaded.calls, what); !found)
            loaded.error = found.error();
    });
    if (!loaded.error.empty())
        return fail(loaded.error);
    return &loaded.calls;
}

} // namespace

Result<const CurlCalls*> curl_calls() {
    static Loaded<CurlCalls> loaded;
    return load(loaded, {"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.so"}, "libcurl",
                find_curl);
}

Result<const ArchiveCalls*> archive_calls() {
    static Loaded<ArchiveCalls> loaded;
    return load(loaded, {"libarchive.so.13", "libarchive.so"}, "libarchive", find_archive);
}

} // namespace platform
