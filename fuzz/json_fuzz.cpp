// Any JSON text through the one reader every file and call goes through: a
// text it accepts nests no deeper than the limit and fits its kind's size,
// and writes back as text that reads again.
#include "app/json.hpp"

#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

// The nesting depth of a value, counted without recursion.
size_t depth_of(const Json& root) {
    size_t deepest = 0;
    std::vector<std::pair<const Json*, size_t>> pending{{&root, 0}};
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        if (!value->is_structured())
            continue;
        deepest = std::max(deepest, depth + 1);
        for (const auto& child : *value)
            pending.emplace_back(&child, depth + 1);
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto json = parse_json(text, JsonKind::Settings);
    if (!json)
        return 0;
    if (depth_of(*json) > kMaxJsonDepth || size > json_size_limit(JsonKind::Settings))
        std::abort();
    const auto again = parse_json(json_text(*json), JsonKind::Call);
    if (!again || depth_of(*again) != depth_of(*json))
        std::abort();
    return 0;
}
