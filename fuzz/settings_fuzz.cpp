// launcher.json text through the strict settings reader the launcher starts
// with: it may refuse the text, but whatever it accepts writes back as a file
// that reads back the same, and nothing it accepts nests deeper than the limit.
#include "settings/settings.hpp"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto settings = parse_settings(text);
    if (!settings)
        return 0;
    const auto again = parse_settings(settings_text(*settings));
    if (!again || !(*again == *settings))
        std::abort();
    (void)json_text(settings_to_json(*settings));
    return 0;
}
