// A Steam shortcut list as another tool may have left it, with the game added
// and then taken out again: every list we write must parse, and every entry
// that is not ours must come through unchanged and in order.
#include "steam/shortcuts.hpp"

#include <cstdlib>

namespace {

const steam::Target kTarget =
    steam::make_target("/home/u/.local/share/vesperun1-recomp/steam/play-vesperun");

// The entries of the first outermost "shortcuts" list that are not ours, and
// every other outermost entry.
struct Rest {
    std::vector<vdf::Value> foreign;
    std::vector<vdf::Entry> outside;
    bool operator==(const Rest&) const = default;
};

Rest rest_of(const vdf::List& root) {
    Rest rest;
    bool seen = false;
    for (const auto& e : root.entries) {
        const auto* nested = std::get_if<vdf::Nested>(&e.value);
        if (!seen && vdf::same_key(e.key, "shortcuts") && nested != nullptr) {
            seen = true;
            for (const auto& s : nested->list.entries) {
                if (!steam::is_ours(s.value, kTarget))
                    rest.foreign.push_back(s.value);
            }
            continue;
        }
        rest.outside.push_back(e);
    }
    return rest;
}

vdf::List must_parse(const std::string& bytes) {
    auto list = vdf::parse(byte_span(bytes));
    if (!list)
        std::abort();
    return std::move(*list);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string old(reinterpret_cast<const char*>(data), size);
    const auto added = steam::with_entry(old, kTarget, "/grid/1_icon.png");
    if (!added)
        return 0;
    const vdf::List with = must_parse(*added);
    if (!old.empty() && rest_of(must_parse(old)) != rest_of(with))
        std::abort();
    // Adding again changes nothing.
    if (steam::with_entry(*added, kTarget, "/grid/1_icon.png") != *added)
        std::abort();
    const auto removed = steam::without_entry(*added, kTarget);
    if (!removed || !*removed)
        std::abort();
    const vdf::List without = must_parse(**removed);
    if (rest_of(without) != rest_of(with))
        std::abort();
    return 0;
}
