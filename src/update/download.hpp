#pragma once
// Downloads over HTTPS into a file, with libcurl.
#include "app/result.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

/// Told after each received chunk: the bytes so far and the announced size.
using ChunkSeen = std::function<void(uint64_t downloaded, std::optional<uint64_t> total)>;

/// Downloads `url` (https only, redirects included) into a new file at
/// `target`; gives the number of bytes written. A cut transfer, an HTTP
/// error answer or a failed write is an error, and the partial file stays
/// for the caller to remove with its folder. The download is bounded as it
/// arrives: never more than the announced size, than the largest archive an
/// update may be, or than the disk can hold with room to spare; a transfer
/// slower than a kilobyte a second for a minute, or longer than 45 minutes,
/// or one `cancelled` turns true during, ends with an error. In a development
/// build the variable VESPERUN1_TEST_CA names extra certificates to trust.
Result<uint64_t> download_file(const std::string& url, const std::filesystem::path& target,
                               const ChunkSeen& on_chunk,
                               const std::atomic<bool>* cancelled = nullptr);

/// The error text of a download the user cancelled.
inline constexpr std::string_view kDownloadCancelled =
    "the download was cancelled (nothing was installed)";
