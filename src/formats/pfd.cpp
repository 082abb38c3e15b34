/*
 * Reads and writes a list of names kept as text in a folder's PARAM.PFD, one name per line;
 * text_pfd reads it back, checking every line with safe_component.
 */
#include "formats/pfd.hpp"

#include "app/byte_reader.hpp"
#include "app/files.hpp"
#include "app/text.hpp"

namespace {

constexpr size_t kMaxListedName = 63;

} // namespace

std::optional<std::vector<std::string>> text_pfd(std::span<const uint8_t> bytes) {
    std::string_view rest(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!valid_utf8(rest))
        return std::nullopt;
    std::vector<std::string> names;
    while (!rest.empty()) {
        const size_t lf = rest.find('\n');
        // trim also drops the CR of a CR LF ending.
        const std::string_view line = trim(rest.substr(0, lf));
        // With no line feed left, `lf` is npos, so the last line is the whole remainder and the
        // loop ends.
        rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
        if (line.empty())
            continue;
        // One bad name rejects the whole list rather than being skipped.
        if (!safe_component(line) || line.size() > kMaxListedName)
            return std::nullopt;
        names.emplace_back(line);
    }
    return names;
}

std::string pfd_text(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& name : names) {
        out += name;
        out += '\n';
    }
    return out;
}

std::optional<std::vector<std::string>> previous_port_pfd(const std::filesystem::path& folder) {
    const auto bytes = read_file(folder / "PARAM.PFD", kMaxPfdBytes);
    if (!bytes)
        return std::nullopt;
    return text_pfd(byte_span(*bytes));
}

bool safe_component(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() >= 256)
        return false;
    // The length 4 keeps the NUL byte in the set; a plain literal would stop before it.
    return name.find_first_of(std::string_view("/:\\\0", 4)) == std::string_view::npos;
}
