// PARAM.SFO and PARAM.PFD bytes from save folders, through every reader of them.
#include "app/byte_reader.hpp"
#include "formats/pfd.hpp"
#include "formats/psf.hpp"
#include "formats/sfo.hpp"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    if (auto entries = psf_parse(bytes)) {
        // A parsed container written again reads back as the same entries, sorted.
        const auto written = psf_write(*entries);
        std::stable_sort(entries->begin(), entries->end(),
                         [](const PsfEntry& a, const PsfEntry& b) { return a.key < b.key; });
        if (written && psf_parse(byte_span(*written)) != entries)
            std::abort();
        starred_files(*entries);
    }
    port_sfo_text(sfo_values(bytes));
    text_pfd(bytes);
    (void)compose_rpcs3_sfo(bytes, text_pfd(bytes), bytes, {"DATA", "SYS-DATA/x"}, "SLOT");
    (void)compose_rpcs3_sfo(bytes, std::nullopt, std::nullopt, {"DATA"}, "SLOT");
    return 0;
}
