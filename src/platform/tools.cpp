/*
 * Builds the PATH handed to build tools: the folders from tool_dirs_first, then the launcher's own
 * PATH split on colons, then tool_dirs_last, joined with colons and with later repeats dropped.
 */
#include "platform/tools.hpp"

#include "app/text.hpp"

#include <algorithm>
#include <cstdlib>

namespace platform {

std::string tool_path() {
    std::vector<std::string> dirs = tool_dirs_first();
    if (const char* path = std::getenv("PATH")) {
        for (const std::string_view dir : split(path, ':'))
            dirs.emplace_back(dir);
    }
    for (auto& dir : tool_dirs_last())
        dirs.push_back(std::move(dir));
    // Keeps the first appearance of each exact string, so a folder found both early and in PATH
    // stays in its earlier place; "/a" and "/a/" count as different.
    std::vector<std::string> kept;
    for (auto& dir : dirs) {
        if (std::find(kept.begin(), kept.end(), dir) == kept.end())
            kept.push_back(std::move(dir));
    }
    std::string out;
    for (const auto& dir : kept)
        out += (out.empty() ? "" : ":") + dir;
    return out;
}

std::vector<std::pair<std::string, std::string>> script_env() {
    return {{"PATH", tool_path()}, {"PYTHONDONTWRITEBYTECODE", "1"}};
}

} // namespace platform
