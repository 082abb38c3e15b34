#include "report/report_pack.hpp"

#include "app/byte_reader.hpp"
#include "app/files.hpp"
#include "app/parallel.hpp"
#include "app/text.hpp"
#include "formats/zipfile.hpp"
#include "report/listing.hpp"
#include "report/ppm_png.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <sys/stat.h>
#include <thread>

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
            entry.compressed = true;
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

// The files the log analysis writes; they are read after it has finished.
bool from_analysis(std::string_view name) {
    return name == "triage.json" || name == "triage.md";
}

// The file as it goes into the zip; nothing when it can't be read.
std::optional<zipfile::Entry> packed_entry(const fs::path& file, std::string name,
                                           std::string_view home) {
    zipfile::Entry entry;
    entry.name = std::move(name);
    entry.mtime = mtime_secs(file);
    // Links are refused, as the listing leaves them out.
    auto data = read_file(file, kMaxPackedFile, Links::Refuse);
    if (!data)
        return std::nullopt;
    entry.data = std::move(*data);
    convert(entry, home);
    return entry;
}

// Reads and converts the files on every core (frames to PNG are most of the
// work); the entries keep the files' order.
std::vector<zipfile::Entry> packed_entries(const std::vector<fs::path>& paths,
                                           std::vector<std::string>& names, std::string_view home) {
    std::vector<std::optional<zipfile::Entry>> converted(paths.size());
    WorkQueue queue(paths.size());
    run_workers(worker_count(paths.size()), [&] {
        while (const auto next = queue.take())
            converted[*next] = packed_entry(paths[*next], std::move(names[*next]), home);
    });
    std::vector<zipfile::Entry> entries;
    entries.reserve(converted.size());
    for (auto& entry : converted) {
        if (entry)
            entries.push_back(std::move(*entry));
    }
    return entries;
}

} // namespace

Result<uint64_t> pack(const fs::path& folder, const fs::path& zip, std::string_view home,
                      const std::function<void()>& analysis) {
    // The analysis runs beside the packing; its own files wait for it.
    JoiningThread analysing;
    if (analysis)
        analysing = JoiningThread(analysis);
    std::vector<fs::path> paths;
    std::vector<std::string> names;
    for (const auto& file : files(folder)) {
        std::string name = archive_name(file, folder);
        if (left_out(name) || (analysis && from_analysis(name)))
            continue;
        paths.push_back(file);
        names.push_back(std::move(name));
    }
    std::vector<zipfile::Entry> entries = packed_entries(paths, names, home);
    if (analysing.joinable()) {
        analysing.join();
        // Looked for afresh: the analysis may have written files that were not there.
        for (const char* name : {"triage.json", "triage.md"}) {
            if (auto entry = packed_entry(folder / name, name, home))
                entries.push_back(std::move(*entry));
        }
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
