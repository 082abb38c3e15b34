// Arbitrary bytes as the release list: it may be refused, but what is read
// has a version that is safe in a link, and an installable entry an https
// address and a signature.
#include "update/manifest.hpp"
#include "update/version.hpp"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto manifest = parse_manifest(text, "linux-x86_64");
    if (!manifest)
        return 0;
    if (!is_version_text(manifest->version))
        std::abort();
    if (manifest->installable &&
        (!manifest->url.starts_with("https://") || manifest->signature.empty()))
        std::abort();
    return 0;
}
