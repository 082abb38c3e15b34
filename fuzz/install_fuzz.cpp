// install.json text (written by the build script, read by every get_status)
// through the launcher's reader: refused or read, never a crash, and what is
// read goes to the page as JSON that parses again.
#include "app/json.hpp"
#include "settings/locations.hpp"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto json = parse_json(text, JsonKind::InstallRecord);
    if (!json)
        return 0;
    const auto info = install_from_json(*json);
    if (!info)
        return 0;
    if (!parse_json(json_text(to_json(*info)), JsonKind::Call))
        std::abort();
    return 0;
}
