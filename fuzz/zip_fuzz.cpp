// Arbitrary bytes into the zip reader: it may refuse them, but it must never
// crash, read outside the buffer, or hand back more than its limits allow.
#include "formats/zipfile.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Small limits keep every run fast while still reaching each check.
    static constexpr zipfile::ZipLimits kLimits{64, 1 << 20, 4 << 20};
    const auto entries = zipfile::read(std::span(data, size), "fuzz.zip", kLimits);
    if (!entries)
        return 0;
    uint64_t total = 0;
    for (const auto& entry : *entries) {
        if (entry.data.size() > kLimits.max_file_size)
            __builtin_trap();
        total += entry.data.size();
    }
    if (entries->size() > kLimits.max_files || total > kLimits.max_total_size)
        __builtin_trap();
    return 0;
}
