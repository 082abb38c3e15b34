#pragma once
// Unpacks an update archive (.tar.gz) with libarchive, refusing anything that
// could land outside the target folder.
#include "app/result.hpp"

#include <filesystem>

/// Unpacks `archive` into the existing, empty folder `target`. Refused, with
/// nothing more written: absolute names, names with a ".." part, links that
/// point outside `target` (symbolic or hard, also through a chain of links),
/// device files, FIFOs and sockets, and more than an update may take
/// (entries, bytes, or the disk's free space less a spare, counted before
/// each entry is written). What was written before a refusal stays for the
/// caller to remove. AppleDouble files that macOS's tar adds are skipped.
Result<void> unpack_archive(const std::filesystem::path& archive,
                            const std::filesystem::path& target);

/// Refuses a folder holding a symbolic link that the file system resolves,
/// through the links before it, to a place outside the folder.
Result<void> links_stay_inside(const std::filesystem::path& folder);
