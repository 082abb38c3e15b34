// Machine facts from the files Linux offers without root.
#include "platform/system.hpp"

#include "platform/process.hpp"

#include "app/files.hpp"
#include "app/text.hpp"

#include <filesystem>
#include <sys/utsname.h>

namespace platform {
namespace {

// The value of `key` in a "key<sep>value" text (os-release, cpuinfo, meminfo).
std::string field(std::string_view text, std::string_view key, char sep) {
    // Only the first separator on a line splits it, so a value may itself hold the separator; the
    // first line whose trimmed key matches exactly wins, and no match gives an empty string.
    for (const std::string_view line : split_lines(text)) {
        const size_t at = line.find(sep);
        if (at == std::string_view::npos || trim(line.substr(0, at)) != key)
            continue;
        std::string_view value = trim(line.substr(at + 1));
        // One pair of surrounding double quotes is dropped: `KEY="a b"` gives `a b`.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return {};
}

std::string file_text(const char* path) {
    // A file that cannot be read gives an empty text, so every lookup in it gives an empty field.
    return read_file(path, 64 * 1024).value_or(std::string());
}

std::string os_version() {
    std::string name = field(file_text("/etc/os-release"), "PRETTY_NAME", '=');
    struct utsname u {};
    // The kernel release is appended in parentheses, after a space only when a name was found:
    // "Name (6.1.0)", or just "(6.1.0)".
    if (::uname(&u) == 0)
        name += std::string(name.empty() ? "" : " ") + "(" + u.release + ")";
    return name;
}

std::string memory() {
    // MemTotal is in KiB.
    const std::string kib = field(file_text("/proc/meminfo"), "MemTotal", ':');
    // strtoull stops at the " kB" unit; for 16303488 KiB, shifting by 20 gives 15 GB, rounded
    // down; unparsable or zero text gives nothing.
    const unsigned long long value = std::strtoull(kib.c_str(), nullptr, 10);
    if (value == 0)
        return {};
    return std::to_string(value >> 20) + " GB";
}

// Graphics adapters as lspci names them; without lspci, the DRM drivers.
std::string gpu() {
    std::string out;
    const std::string listing = command_output("lspci", {"-mm"});
    for (const std::string_view line : split_lines(listing)) {
        if (line.find("\"VGA compatible controller\"") == std::string::npos &&
            line.find("\"3D controller\"") == std::string::npos)
            continue;
        // Fields: slot "class" "vendor" "device" …
        std::vector<std::string> quoted;
        // Each pass takes the text between one quote and the next, then resumes after the closing
        // quote; an unmatched quote ends the line.
        for (size_t q = line.find('"'); q != std::string::npos; q = line.find('"', q)) {
            const size_t close = line.find('"', q + 1);
            if (close == std::string::npos)
                break;
            quoted.emplace_back(line.substr(q + 1, close - q - 1));
            q = close + 1;
        }
        // Field 0 is the class, so fields 1 and 2 give "vendor device".
        if (quoted.size() >= 3)
            out += (out.empty() ? "" : ", ") + quoted[1] + " " + quoted[2];
    }
    if (!out.empty())
        return out;
    std::error_code ec;
    // Entries with a hyphen (such as card0-HDMI-A-1) are skipped, leaving one per card, named by
    // its driver link's last part; an unreadable folder gives nothing.
    for (const auto& card : std::filesystem::directory_iterator("/sys/class/drm", ec)) {
        std::error_code lec;
        const auto driver = std::filesystem::read_symlink(card.path() / "device/driver", lec);
        const std::string name = card.path().filename().string();
        if (lec || name.find('-') != std::string::npos)
            continue;
        out += (out.empty() ? "" : ", ") + driver.filename().string();
    }
    return out;
}

} // namespace

std::string_view host_os() {
    return "linux";
}

std::string_view update_platform() {
    return "linux-x86_64";
}

// The architecture is fixed at compile time.
std::string_view host_arch() {
#if defined(__aarch64__)
    return "aarch64";
#else
    return "x86_64";
#endif
}

std::vector<std::pair<std::string, std::string>> system_facts() {
    // The cpu value is the first "model name" line in cpuinfo.
    return {
        {"linux", os_version()},
        {"model", std::string(trim(file_text("/sys/class/dmi/id/product_name")))},
        {"cpu", field(file_text("/proc/cpuinfo"), "model name", ':')},
        {"memory", memory()},
        {"gpu", gpu()},
    };
}

} // namespace platform
