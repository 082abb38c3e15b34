// The input map text: whatever is read writes back to a text that reads to
// the same file and writes the same text again, and every name read is one
// the save would take, so a hand-edited file never blocks the Controls page.
#include "formats/input_map.hpp"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const input_map::InputFile first = input_map::parse(text);
    const std::string once = input_map::render(first);
    const input_map::InputFile again = input_map::parse(once);
    if (!(again == first) || input_map::render(again) != once)
        std::abort();
    for (const auto* map : {&first.keyboard, &first.mouse_buttons, &first.controller}) {
        for (const auto& [control, inputs] : *map) {
            if (!input_map::valid_name(control))
                std::abort();
        }
    }
    (void)input_map::validate({first.keyboard, first.mouse_buttons, first.controller});
    return 0;
}
