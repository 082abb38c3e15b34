// A report's triage.json (written by the triage script) through the launcher's
// reader: never a crash, and never more than the page shows.
#include "app/json.hpp"
#include "report/triage.hpp"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto json = parse_json(text, JsonKind::Triage);
    if (!json)
        return 0;
    const auto triage = report::triage_from_json(*json);
    if (triage.top.size() > 100 || triage.categories.size() > 64)
        std::abort();
    for (const auto& issue : triage.top) {
        if (issue.title.size() > 512 || issue.category.size() > 512)
            std::abort();
    }
    (void)json_text(report::to_json(triage));
    return 0;
}
