#include "report/report_pack.hpp"

#include "app/byte_reader.hpp"
#include "app/files.hpp"
#include "app/text.hpp"
#include "formats/zipfile.hpp"
#include "report/listing.hpp"
#include "report/ppm_png.hpp"

#include <algorithm>
#include <array>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace report {
namespace {

constexpr std::array kTextEndings = {".log", ".txt", ".md", ".json", ".tsv", ".ips"};

std::string archive_name(const fs::path& file, const fs::path& folder) {
    std::string name;
    for (const auto& part : file.lexically_relative(folder)) {
        if (!name.empty())
            name += '/';
        name += path_text(part);
    }
    return name;
}

bool left_out(std::string_view name) {
    return name == ".dump-now" || name.ends_with(".zip") || name.ends_with(".partial");
}

uint64_t mtime_secs(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || st.st_mtime < 0)
        return 0;
    return static_cast<uint64_t>(st.st_mtime);
}

size_t char_count(std::string_view utf8) {
    size_t n = 0;
    for (const char c : utf8)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    std::string out;
    size_t start = 0;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
        out.append(text, start, at - start);
        out += to;
        start = at + from.size();
    }
    out.append(text, start);
    return out;
}

// The entry as it goes into the zip: frames as PNG, home hidden in texts.
void convert(zipfile::Entry& entry, std::string_view home) {
    if (entry.name.ends_with(".ppm")) {
        if (auto png = ppm_to_png(byte_span(entry.data))) {
            entry.data = std::move(*png);
            entry.name.replace(entry.name.size() - 4, 4, ".png");
        }
        return;
    }
    const bool text = std::ranges::any_of(
        kTextEndings, [&](std::string_view ending) { return entry.name.ends_with(ending); });
    // A home of "/" (or any single character) would garble every path.
    if (text && char_count(home) > 1)
        entry.data = replace_all(lossy_utf8(entry.data), home, "~");
}

// Larger files (a runaway log) are left out rather than held in memory whole.
constexpr uint64_t kMaxPackedFile = 256u << 20;

} // namespace

Result<uint64_t> pack(const fs::path& folder, const fs::path& zip, std::string_view home) {
    std::vector<zipfile::Entry> entries;
    for (const auto& file : files(folder)) {
        zipfile::Entry entry;
        entry.name = archive_name(file, folder);
        if (left_out(entry.name))
            continue;
        entry.mtime = mtime_secs(file);
        auto data = read_file(file, kMaxPackedFile);
        if (!data)
            continue;
        entry.data = std::move(*data);
        convert(entry, home);
        entries.push_back(std::move(entry));
    }
    if (entries.empty())
        return fail(path_text(folder) + ": nothing to pack");
    TRY(zipfile::write(zip, entries));
    std::error_code ec;
    const auto size = fs::file_size(zip, ec);
    if (ec)
        return fail(ec.message());
    return size;
}

} // namespace report
