// The trophy files of a copy and the port's unlock record (a JSON file read
// by hand): the same bytes as a TROPHY.TRP, as its text file and as the
// record. Never a crash, and never more kept than the page is sent.
#include "content/trophies.hpp"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& entry : trophies::trp_entries({data, size})) {
        if (entry.data.data() < data || entry.data.data() + entry.data.size() > data + size)
            std::abort();
    }
    const auto list = trophies::parse_text(text);
    if (list.trophies.size() > 512 || list.title.size() > 256)
        std::abort();
    for (const auto& trophy : list.trophies) {
        if (trophy.name.size() > 256 || trophy.detail.size() > 1024 || trophy.grade.size() > 256)
            std::abort();
    }
    (void)trophies::unlock_record(text);
    return 0;
}
