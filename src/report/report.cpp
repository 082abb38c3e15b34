/*
 * Lays out the report folders: the root under the data folder, new uniquely named folders with
 * surf, shaders and shots subfolders, the environment that points the game at them, and the zip
 * path beside each folder. event appends the tab-separated lines of events.tsv that the other
 * report code reads back. find_crash_report picks the newest matching crash file in a system
 * folder.
 */
#include "report/report.hpp"

#include "app/text.hpp"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace report {
namespace {

Result<void> make_folders(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec)
        return fail(file_error(path, ec));
    return {};
}

// Looks at the entry itself, so even a dangling link counts as taken and is never reused.
bool taken(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

} // namespace

fs::path reports_root(const fs::path& data) {
    return data / "reports";
}

uint64_t now_ms() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    // A clock reading before the epoch gives 0 instead of wrapping to a huge unsigned value.
    return ms < 0 ? 0 : static_cast<uint64_t>(ms);
}

fs::path zip_path(const fs::path& folder) {
    return folder.parent_path() / ("vesperun1-report-" + path_text(folder.filename()) + ".zip");
}

std::optional<uint64_t> decimal_u64(std::string_view text) {
    // Accepts one leading "+", since from_chars rejects a sign for unsigned types.
    if (text.starts_with('+'))
        text.remove_prefix(1);
    // Only digits pass: "+12" gives 12, but " 12", "1a" and "++1" give nothing.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Too many digits for 64 bits fail here with result_out_of_range.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

Result<fs::path> create(const fs::path& root, const std::string& name) {
    TRY(make_folders(root));
    fs::path folder = root / name;
    // The first free name wins: with "x" and "x-2" taken, the new folder is "x-3".
    for (int k = 2; taken(folder); ++k)
        folder = root / (name + "-" + std::to_string(k));
    // create_directories also makes the report folder itself along with its first subfolder.
    for (const char* sub : {"surf", "shaders", "shots"}) {
        std::error_code ec;
        fs::create_directories(folder / sub, ec);
        if (ec)
            return fail(file_error(folder, ec));
    }
    return folder;
}

EnvPairs env(const fs::path& folder) {
    return {
        {"PS3RECOMP_ENG_TEXLOG", "1"},
        {"PS3RECOMP_ENG_SHADER_DUMP", path_text(folder / "shaders")},
        {"PS3RECOMP_METAL_SURF_DUMP", path_text(folder / "surf")},
        {"PS3RECOMP_METAL_SURF_DUMP_EVERY", "100000000"},
        {"PS3RECOMP_METAL_SURF_DUMP_MIN", "2000000000"},
        {"PS3RECOMP_METAL_PASS_LOG", "2"},
        {"PS3RECOMP_METAL_PASS_LOG_MIN", "1"},
        {"PS3RECOMP_METAL_PASS_LOG_EVERY", "100000000"},
        {"PS3RECOMP_METAL_PASS_LOG_FLUSH", "1"},
        {"PS3RECOMP_METAL_DUMP_TRIGGER", path_text(folder / ".dump-now")},
        {"PS3RECOMP_METAL_FRAME_DUMP", path_text(folder / "frame.ppm")},
        {"PS3RECOMP_METAL_FPS", "1"},
        {"PS3RECOMP_ENG_FPSLOG", "1"},
        {"LV2_ERRDBG", "1"},
        {"AUDIO_RATE", "1"},
        {"PS3RECOMP_ENG_DROPLOG", "1"},
        {"PS3_THREAD_DUMP", "60"},
        {"PS3_HANG_DUMP", "1"},
        {"PS3_VERBOSE", "1"},
    };
}

Result<void> event(const fs::path& folder, uint64_t ms, std::string_view utc, std::string_view kind,
                   std::string_view detail) {
    const fs::path file = folder / "events.tsv";
    std::error_code ec;
    // Checked before opening, because the open creates the file; a new file gets the header line
    // first.
    const bool existed = fs::exists(fs::symlink_status(file, ec));
    const auto log_size = fs::file_size(folder / "game.log", ec);
    // Records how large game.log had grown at the time of the event; 0 when its size can't be
    // read.
    const uint64_t log_bytes = ec ? 0 : log_size;
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(file_error(file, errno));
    std::string line = existed ? "" : "# utc\tunix_ms\tlog_bytes\tevent\tdetail\n";
    line += std::string(utc) + "\t" + std::to_string(ms) + "\t" + std::to_string(log_bytes) + "\t" +
            std::string(kind) + "\t";
    // Tabs and line feeds in the detail become spaces, so each event stays one line of five
    // fields.
    for (char c : detail)
        line += (c == '\t' || c == '\n') ? ' ' : c;
    line += '\n';
    // One write, so lines from different threads never interleave.
    const ssize_t n = ::write(fd, line.data(), line.size());
    // errno is saved before close, which may change it.
    const int err = errno;
    ::close(fd);
    if (n != static_cast<ssize_t>(line.size()))
        return fail(n < 0 ? std::string(std::strerror(err)) : std::string("short write"));
    return {};
}

std::optional<fs::path> find_crash_report(const fs::path& dir, std::string_view prefix,
                                          uint64_t since) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec)
        return std::nullopt;
    std::optional<fs::path> best;
    int64_t best_secs = -1;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const std::string name = lossy_utf8(it->path().filename().native());
        // A name must begin with prefix and end in .ips or .crash.
        if (!name.starts_with(prefix) || !(name.ends_with(".ips") || name.ends_with(".crash")))
            continue;
        struct stat st {};
        if (::stat(it->path().c_str(), &st) != 0)
            continue;
        const int64_t secs = st.st_mtime;
        // since is compared with the modification time in whole seconds. Files made earlier, or
        // with a negative time, are skipped. Among files with equal times, the first one found is
        // kept.
        if (secs < 0 || static_cast<uint64_t>(secs) < since || secs <= best_secs)
            continue;
        best_secs = secs;
        best = it->path();
    }
    return best;
}

} // namespace report
