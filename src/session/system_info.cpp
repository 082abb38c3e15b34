/*
 * Writes the machine summary of a debug report as plain text. It collects labelled facts about the
 * report time, launcher, host, system and install, prints only those with a value, and then lists
 * every launch environment pair shell-quoted. Finally it replaces each occurrence of the home
 * folder's path with "~".
 */
#include "session/system_info.hpp"

#include "app/build_info.hpp"
#include "app/clock.hpp"
#include "app/text.hpp"
#include "platform/folders.hpp"
#include "platform/system.hpp"
#include "session/launch_env.hpp"

namespace {

// The next search starts after the replacement text, so a replacement that contains `from` is not
// rescanned and the loop always ends.
void replace_all(std::string& text, const std::string& from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

std::string system_info(const InstallInfo& install, const EnvPairs& env, uint64_t time,
                        const std::filesystem::path& home_folder) {
    std::vector<std::pair<std::string, std::string>> lines = {
        {"report", utc_text(time)},
        {"launcher", std::string(app_version())},
        {"os", std::string(platform::host_os()) + " " + std::string(platform::host_arch())},
    };
    for (auto& fact : platform::system_facts())
        lines.push_back(std::move(fact));
    // The game line is trimmed, so a missing version leaves no trailing space, and a missing title
    // and version together give an empty value.
    lines.insert(lines.end(), {
                                  {"game", std::string(trim(install.title + " " + install.appVer))},
                                  {"install", install.layout},
                                  {"built", install.builtAt},
                                  {"port commit", install.portCommit},
                                  {"toolkit commit", install.toolkitCommit},
                              });
    std::string text;
    // Empty values are skipped; a dev-tree install, whose build time and commits are empty, prints
    // no lines for them.
    for (const auto& [label, value] : lines) {
        if (!value.empty())
            text += label + ": " + value + "\n";
    }
    text += "\nenvironment given to run.sh:\n";
    for (const auto& [name, value] : env)
        text += "  " + name + "=" + shell_quote(value) + "\n";
    const std::string home = path_text(home_folder);
    // A home of "/" or an empty one is skipped, or every "/" in the report would become "~".
    if (home.size() > 1)
        replace_all(text, home, "~");
    return text;
}
