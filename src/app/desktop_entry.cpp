/*
 * Checks and writes desktop entries at names that other programs' entries may share. A name may be
 * reused only when nothing has it, or when a small regular file there carries the marker as one of
 * its lines. Callers test name_taken and is_our_entry first, and refuse with taken_by_another
 * otherwise. fits_entry keeps paths with line breaks out of entry text, and write_entry replaces
 * the file atomically.
 */
#include "app/desktop_entry.hpp"

#include "app/files.hpp"
#include "app/text.hpp"

namespace fs = std::filesystem;

namespace {

// Our entries are a few short lines; anything larger is not ours.
constexpr uint64_t kSmallFile = 64 * 1024;

} // namespace

std::optional<std::string> small_entry_text(const fs::path& entry) {
    // With Links::Refuse and the 64 KiB cap, a link or an oversized file reads as nothing, so
    // is_our_entry never claims it.
    auto text = read_file(entry, kSmallFile, Links::Refuse);
    if (!text)
        return std::nullopt;
    return std::move(*text);
}

bool is_our_entry(const fs::path& entry, std::string_view marker) {
    const auto text = small_entry_text(entry);
    if (!text)
        return false;
    // Only a whole line equal to the marker matches; a line that merely contains it does not.
    for (const std::string_view line : split_lines(*text)) {
        if (line == marker)
            return true;
    }
    return false;
}

bool name_taken(const fs::path& entry) {
    std::error_code ec;
    // symlink_status looks at the name itself, not a link's target, so a dangling link still
    // counts as existing.
    const auto status = fs::symlink_status(entry, ec);
    // Anything we cannot look at counts as taken: it is not ours to replace.
    return ec ? ec != std::errc::no_such_file_or_directory : fs::exists(status);
}

std::unexpected<std::string> taken_by_another(const fs::path& entry) {
    return fail(path_text(entry) + ": something else already has that name");
}

Result<void> fits_entry(const fs::path& path) {
    const std::string text = path_text(path);
    if (text.find_first_of("\n\r") != std::string::npos)
        return fail(text + ": a path with a line break cannot go into a desktop entry");
    return {};
}

Result<void> write_entry(const fs::path& entry, std::string_view text, fs::perms perms) {
    std::error_code ec;
    fs::create_directories(entry.parent_path(), ec);
    if (ec)
        return fail(file_error(entry.parent_path(), ec));
    TRY(write_file_atomic(entry, fs::path(entry.string() + ".tmp"), text));
    // Permissions are set after the rename, so the entry carries the temporary file's mode until
    // this call succeeds.
    fs::permissions(entry, perms, ec);
    if (ec)
        return fail(file_error(entry, ec));
    return {};
}
