#include "update/unpack.hpp"

#include "app/text.hpp"
#include "platform/library_calls.hpp"
#include "update/limits.hpp"

#include <algorithm>
#include <memory>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// libarchive's calls; the unpacking has made sure they are there first.
const platform::ArchiveCalls& lib() {
    return **platform::archive_calls();
}

using Reader = std::unique_ptr<archive, decltype(platform::ArchiveCalls::archive_read_free)>;
using Writer = std::unique_ptr<archive, decltype(platform::ArchiveCalls::archive_write_free)>;

std::string unsafe(std::string_view what, std::string_view name) {
    return "the update archive holds " + std::string(what) + ": " + lossy_utf8(name) +
           " (nothing was installed)";
}

// Whether a relative name stays inside the folder it is taken from: no part
// climbs above the start.
bool stays_inside(const fs::path& name) {
    int depth = 0;
    for (const auto& part : name) {
        if (part == "..")
            --depth;
        else if (part != "." && !part.empty())
            ++depth;
        if (depth < 0)
            return false;
    }
    return true;
}

bool has_dotdot(const fs::path& name) {
    for (const auto& part : name) {
        if (part == "..")
            return true;
    }
    return false;
}

// What macOS's tar adds beside the files it packs: extended attributes and
// resource forks as AppleDouble files ("._NAME", also at the archive's top),
// and the "__MACOSX" folder some zip tools make. They are not part of the
// package and are never written.
bool apple_metadata(archive_entry* entry) {
    const char* raw = lib().archive_entry_pathname(entry);
    if (raw == nullptr)
        return false;
    const fs::path path(raw);
    for (const auto& part : path) {
        if (part == "__MACOSX")
            return true;
    }
    const std::string name = path.has_filename() ? path.filename().string() : "";
    return name.starts_with("._") && lib().archive_entry_filetype(entry) == AE_IFREG;
}

Result<void> check_entry(archive_entry* entry) {
    const char* raw = lib().archive_entry_pathname(entry);
    const std::string name = raw != nullptr ? raw : "";
    const fs::path path(name);
    if (name.empty())
        return fail("the update archive holds an entry without a name (nothing was installed)");
    if (path.is_absolute())
        return fail(unsafe("an absolute name", name));
    if (has_dotdot(path))
        return fail(unsafe("a name that climbs out of its folder", name));

    if (const char* hard = lib().archive_entry_hardlink(entry)) {
        const fs::path target(hard);
        if (target.is_absolute() || has_dotdot(target))
            return fail(unsafe("a link that points outside it", name));
        // A hard link names an earlier entry; tar gives it no type of its own.
        return {};
    }
    const mode_t type = lib().archive_entry_filetype(entry);
    if (type == AE_IFLNK) {
        const char* link = lib().archive_entry_symlink(entry);
        const fs::path target(link != nullptr ? link : "");
        if (target.empty() || target.is_absolute() || !stays_inside(path.parent_path() / target))
            return fail(unsafe("a link that points outside it", name));
        return {};
    }
    if (type != AE_IFREG && type != AE_IFDIR)
        return fail(unsafe("a device file or other special file", name));
    return {};
}

std::string archive_text(archive* a, std::string_view fallback) {
    const char* text = lib().archive_error_string(a);
    return text != nullptr ? std::string(text) : std::string(fallback);
}

Result<void> copy_data(archive* in, archive* out, const fs::path& archive_path) {
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int status = lib().archive_read_data_block(in, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            return {};
        if (status < ARCHIVE_OK)
            return fail(path_text(archive_path) + ": " + archive_text(in, "unreadable"));
        if (lib().archive_write_data_block(out, block, size, offset) < ARCHIVE_OK)
            return fail("the update could not be unpacked: " + archive_text(out, "write failed"));
    }
}

Result<void> write_entry(archive* in, archive* out, archive_entry* entry, const fs::path& target,
                         const fs::path& archive_path) {
    const fs::path name(lib().archive_entry_pathname(entry));
    lib().archive_entry_set_pathname(entry, (target / name).c_str());
    if (const char* hard = lib().archive_entry_hardlink(entry))
        lib().archive_entry_set_hardlink(entry, (target / fs::path(hard)).c_str());
    if (lib().archive_write_header(out, entry) < ARCHIVE_OK)
        return fail("the update could not be unpacked: " + archive_text(out, "write failed"));
    if (lib().archive_entry_size(entry) > 0)
        TRY(copy_data(in, out, archive_path));
    if (lib().archive_write_finish_entry(out) < ARCHIVE_OK)
        return fail("the update could not be unpacked: " + archive_text(out, "write failed"));
    return {};
}

// What the archive may still write: a running total of the sizes its
// entries declare, checked against the caps and the disk's room before an
// entry is written.
struct Budget {
    uint64_t room = 0;
    uint64_t bytes = 0;
    uint64_t entries = 0;

    Result<void> take(archive_entry* entry) {
        using namespace update_limits;
        const la_int64_t size = lib().archive_entry_size_is_set(entry) ? lib().archive_entry_size(entry) : 0;
        bytes += size > 0 ? static_cast<uint64_t>(size) : 0;
        if (++entries > kMaxEntries)
            return fail("the update archive holds more than " + std::to_string(kMaxEntries) +
                        " files (nothing was installed)");
        if (bytes > kMaxUnpackedBytes)
            return fail("the update archive unpacks to more than an update may take (over " +
                        megabytes(kMaxUnpackedBytes) + "; nothing was installed)");
        if (bytes > room)
            return fail("not enough free space to unpack the update: it needs more than " +
                        megabytes(bytes) + ", and " + megabytes(room) +
                        " can be used on this disk (nothing was installed)");
        return {};
    }
};

} // namespace

Result<void> unpack_archive(const fs::path& archive_path, const fs::path& target) {
    if (auto loaded = platform::archive_calls(); !loaded)
        return fail(path_text(archive_path) + ": can't be unpacked: " + loaded.error());
    Reader in(lib().archive_read_new(), lib().archive_read_free);
    lib().archive_read_support_filter_gzip(in.get());
    lib().archive_read_support_format_tar(in.get());
    if (lib().archive_read_open_filename(in.get(), archive_path.c_str(), 1 << 16) != ARCHIVE_OK)
        return fail(path_text(archive_path) + ": " + archive_text(in.get(), "can't be opened"));

    Writer out(lib().archive_write_disk_new(), lib().archive_write_free);
    // libarchive's own guards stay on behind ours: no "..", no writing
    // through a link made by an earlier entry. Names are made absolute below
    // the target, whose own path is resolved so it holds no link itself.
    lib().archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                  ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                  ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    std::error_code ec;
    const fs::path root = fs::canonical(target, ec);
    if (ec)
        return fail(file_error(target, ec));
    Budget budget{update_limits::writable_bytes(root)};
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = lib().archive_read_next_header(in.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status < ARCHIVE_WARN)
            return fail(path_text(archive_path) + ": " + archive_text(in.get(), "unreadable"));
        if (apple_metadata(entry))
            continue;
        TRY(check_entry(entry));
        TRY(budget.take(entry));
        TRY(write_entry(in.get(), out.get(), entry, root, archive_path));
    }
    if (lib().archive_write_close(out.get()) < ARCHIVE_OK)
        return fail("the update could not be unpacked: " + archive_text(out.get(), "write failed"));
    return links_stay_inside(root);
}

// Every symbolic link as the file system resolves it, through the links
// before it: a chain such as a -> . and b -> a/.. leaves the folder though
// each link looks inside on its own.
Result<void> links_stay_inside(const fs::path& folder) {
    std::error_code ec;
    const fs::path root = fs::canonical(folder, ec);
    if (ec)
        return fail(file_error(folder, ec));
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_symlink(ec))
            continue;
        const fs::path resolved = fs::weakly_canonical(it->path(), ec);
        const auto [root_end, unused] =
            std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
        (void)unused;
        if (ec || root_end != root.end())
            return fail(unsafe("a link that points outside it",
                               it->path().lexically_relative(root).string()));
    }
    if (ec)
        return fail(file_error(root, ec));
    return {};
}

