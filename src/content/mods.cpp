#include "content/mods.hpp"

#include "app/text.hpp"

#include <algorithm>

std::optional<std::string> env_list(const std::vector<std::string>& mods) {
    std::vector<std::string> kept;
    for (const auto& raw : mods) {
        const std::string name(trim(raw));
        if (name.empty() || name.starts_with('.') ||
            name.find_first_of(",/\\") != std::string::npos)
            continue;
        if (std::find(kept.begin(), kept.end(), name) != kept.end())
            continue;
        kept.push_back(name);
    }
    if (kept.empty())
        return std::nullopt;
    std::string out = kept.front();
    for (size_t i = 1; i < kept.size(); ++i)
        out += "," + kept[i];
    return out;
}
