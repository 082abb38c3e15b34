#include "platform/folders.hpp"

#include "app/build_info.hpp"
#include "app/text.hpp"

#include <cstdlib>

namespace platform {

namespace {

constexpr std::string_view kDesktopKey = "XDG_DESKTOP_DIR";

// The text of a double-quoted shell word that needs no evaluation: a
// backslash takes the next character as it is when that is one of the four
// the shell would treat, and any other "$", "`" or a second quote makes it
// something only a shell could read.
std::optional<std::string> plain_quoted(std::string_view word) {
    if (word.size() < 2 || !word.starts_with('"') || !word.ends_with('"'))
        return std::nullopt;
    word = word.substr(1, word.size() - 2);
    std::string out;
    for (size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        if (c == '\\' && i + 1 < word.size() &&
            std::string_view("\\\"$`").find(word[i + 1]) != std::string_view::npos) {
            out += word[++i];
            continue;
        }
        if (c == '"' || c == '`' || c == '$')
            return std::nullopt;
        out += c;
    }
    return out;
}

// One line's folder: XDG_DESKTOP_DIR="$HOME/…" relative to home, or absolute.
std::optional<std::filesystem::path> desktop_line(std::string_view line,
                                                  const std::filesystem::path& home) {
    line = trim(line);
    if (!line.starts_with(kDesktopKey))
        return std::nullopt;
    line.remove_prefix(kDesktopKey.size());
    if (!line.starts_with('='))
        return std::nullopt;
    line.remove_prefix(1);
    constexpr std::string_view kHome = "\"$HOME";
    if (line.starts_with(kHome)) {
        const std::string_view after = line.substr(kHome.size());
        if (after == "\"")
            return home;
        if (!after.starts_with('/'))
            return std::nullopt;
        const auto rest = plain_quoted("\"" + std::string(after.substr(1)));
        if (!rest)
            return std::nullopt;
        return rest->empty() ? home : home / *rest;
    }
    const auto path = plain_quoted(line);
    if (!path || !path->starts_with('/'))
        return std::nullopt;
    return std::filesystem::path(*path);
}

} // namespace

std::optional<std::filesystem::path> desktop_in_user_dirs(std::string_view text,
                                                          const std::filesystem::path& home) {
    std::optional<std::filesystem::path> found;
    for (const std::string_view line : split_lines(text)) {
        if (auto folder = desktop_line(line, home))
            found = std::move(folder);
    }
    return found;
}

std::filesystem::path home_dir() {
    if (const char* home = std::getenv("HOME"))
        return home;
    if (const char* profile = std::getenv("USERPROFILE"))
        return profile;
    return ".";
}

std::filesystem::path default_install_dir() {
    const std::filesystem::path checkout{std::string(dev_checkout())};
    if (!checkout.empty()) {
        std::error_code ec;
        auto canonical = std::filesystem::canonical(checkout, ec);
        if (!ec && std::filesystem::is_directory(canonical, ec))
            return canonical;
    }
    return data_root() / "install";
}

} // namespace platform
