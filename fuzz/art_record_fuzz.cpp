// The record of the artwork the launcher wrote, which sits in a folder the
// player owns: whatever reads as a record writes back as text that reads as
// the same record, and names nothing outside the folder.
#include "steam/art_record.hpp"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto record = steam::parse_art_record({reinterpret_cast<const char*>(data), size});
    if (!record)
        return 0;
    for (const auto& [name, digests] : *record) {
        if (name.find('/') != std::string::npos || name == ".." || name == "." || digests.empty())
            std::abort();
    }
    if (steam::parse_art_record(steam::art_record_text(*record)) != record)
        std::abort();
    return 0;
}
