#pragma once
// Folder trees of saves: walking, hashing, copying, and replacing a folder
// as one step.
#include "app/files.hpp"
#include "app/result.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// A regular file below a walked folder.
struct WalkedFile {
    std::string name; ///< relative name, '/' between folders, lossy UTF-8
    std::filesystem::path path;
};

/// Every regular file below the folder (symbolic links and other kinds left
/// out), sorted by relative name; what cannot be read is left out.
std::vector<WalkedFile> walk(const std::filesystem::path& folder);

/// A file's name and the FNV-1a 64 hash of its bytes.
struct FileDigest {
    std::string name;
    uint64_t hash = 0;
    bool operator==(const FileDigest&) const = default;
};

/// FNV-1a 64 of the bytes; `hash` continues an earlier piece's hash.
uint64_t fnv1a64(std::string_view bytes, uint64_t hash = 0xcbf29ce484222325ull);
/// FNV-1a 64 of a regular file, read piece by piece; nothing when it can't be read.
std::optional<uint64_t> hash_file(const std::filesystem::path& path);
/// The hash as 16 lowercase hexadecimal digits.
std::string hash_text(uint64_t hash);
/// (prefix + "/" + relative name, hash) for every file `walk` finds, in walk
/// order; an unreadable file hashes as 0.
std::vector<FileDigest> digest(const std::filesystem::path& folder, std::string_view prefix);

/// Modification time in whole seconds since the epoch; 0 when there is none,
/// it cannot be read, or it lies before the epoch.
uint64_t mtime(const std::filesystem::path& path);
/// Sets the modification time, leaving the access time; 0 does nothing and
/// failures are ignored.
void set_mtime(const std::filesystem::path& path, uint64_t seconds);

/// Copies the bytes (creating or truncating the destination) and the
/// modification time. A failure names the file that failed: the source when
/// reading, the destination when writing.
Result<void> copy_file(const std::filesystem::path& source,
                       const std::filesystem::path& destination);
/// What `copy_file_hashed` wrote: the FNV-1a 64 hash and the number of its bytes.
struct CopiedFile {
    uint64_t hash = 0;
    uint64_t size = 0;
};
/// `copy_file` that hashes the bytes on their way.
Result<CopiedFile> copy_file_hashed(const std::filesystem::path& source,
                                    const std::filesystem::path& destination);
/// Copies folders and regular files below `source` into `destination`
/// (created with its parents), leaving out top-level entries named in `skip`.
/// The first failure ends the copy.
Result<void> copy_tree(const std::filesystem::path& source,
                       const std::filesystem::path& destination,
                       std::initializer_list<std::string_view> skip = {});
/// Puts one regular file of a tree at its place in the copy; `name` is its
/// relative name as `walk` gives it.
using PlaceFile = std::function<Result<void>(const std::filesystem::path& source,
                                             const std::filesystem::path& destination,
                                             const std::string& name)>;
/// `copy_tree` that leaves each file to `place`; folders are made as they are met.
Result<void> copy_tree(const std::filesystem::path& source,
                       const std::filesystem::path& destination, const PlaceFile& place);
/// Creates or truncates the file and writes the bytes.
Result<void> write_file(const std::filesystem::path& path, std::string_view bytes);
/// Flushes the file to the disk.
Result<void> sync_file(const std::filesystem::path& path);
/// Flushes every file and folder below `folder`, and the folder itself, to
/// the disk.
Result<void> sync_tree(const std::filesystem::path& folder);
/// Flushes every folder below `folder`, and the folder itself (their entries,
/// not the files' bytes).
Result<void> sync_folders(const std::filesystem::path& folder);
/// Moves the folder out of sight under a hidden sibling name and removes it,
/// so that no half-removed folder is ever visible under its own name.
Result<void> remove_folder(const std::filesystem::path& folder, std::string_view hidden_suffix);

/// Fills an empty staging folder.
using Fill = std::function<Result<void>(const std::filesystem::path& staging)>;

/// Whether `replace_dir` may exchange the two folders in one step.
enum class FolderSwap { Allowed, Never };

/// Replaces `destination` by a folder that `fill` builds in the sibling
/// ".{name}.incoming". Where the file system can, the two folders are
/// exchanged in one step, so the destination always holds the complete old or
/// the complete new folder; elsewhere two renames through ".{name}.previous".
/// A failing fill leaves the destination untouched.
Result<void> replace_dir(const std::filesystem::path& destination, const Fill& fill,
                         FolderSwap swap = FolderSwap::Allowed);
