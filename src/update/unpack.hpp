#pragma once
// Unpacks an update archive (.tar.gz) with libarchive, refusing anything that
// could land outside the target folder.
#include "app/result.hpp"

#include <filesystem>

/// Unpacks `archive` into the existing, empty folder `target`. Refused, with
/// nothing more written: absolute names, names with a ".." part, links that
/// point outside `target` (symbolic or hard), and device files, FIFOs and
/// sockets. What was written before a refusal stays for the caller to remove.
Result<void> unpack_archive(const std::filesystem::path& archive,
                            const std::filesystem::path& target);
