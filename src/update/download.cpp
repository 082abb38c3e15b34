/*
 * Streams one HTTPS download into a newly created file, using a libcurl that is loaded at run
 * time. download_file opens the file exclusively, fills a Transfer with the file, the limits and
 * the cancel flag, and hands it to libcurl as the data of both callbacks: on_data bounds and
 * writes each chunk, and on_progress polls the flag. When on_data refuses a chunk, libcurl reports
 * only a generic write failure, so the reason is kept in the Transfer and reported ahead of
 * libcurl's code. The file is flushed and closed whatever the outcome.
 */
#include "update/download.hpp"

#include "app/build_info.hpp"
#include "app/files.hpp"
#include "app/text.hpp"
#include "platform/library_calls.hpp"
#include "update/limits.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using update_limits::kMaxArchiveBytes;
using update_limits::megabytes;

// libcurl's calls; download_file has made sure they are there first.
const platform::CurlCalls& lib() {
    return **platform::curl_calls();
}

// The state shared between download_file and the two callbacks; `written` counts the bytes already
// on disk, and `write_error` holds the reason on_data stopped.
struct Transfer {
    CURL* curl = nullptr;
    int fd = -1;
    fs::path target;
    uint64_t written = 0;
    std::optional<std::string> write_error;
    const ChunkSeen* on_chunk = nullptr;
    uint64_t room = 0; ///< what the disk can take, less the spare
    const std::atomic<bool>* cancelled = nullptr;
};

std::optional<uint64_t> announced_size(CURL* curl) {
    // libcurl reports -1 when no length was announced, so any negative value means there is no
    // announced size.
    curl_off_t length = -1;
    if (lib().curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK ||
        length < 0)
        return std::nullopt;
    return static_cast<uint64_t>(length);
}

// Why `size` bytes in all may not be written, if they may not.
std::optional<std::string> over_a_bound(const Transfer& transfer, uint64_t size,
                                        std::optional<uint64_t> announced) {
    // The bounds are tried in order: the announced size, then the archive cap, then disk room.
    if (announced && size > *announced)
        return "the download failed: the server sent more than the " + megabytes(*announced) +
               " it announced (nothing was installed)";
    if (size > kMaxArchiveBytes)
        return "the update archive is larger than an update may be (over " +
               megabytes(kMaxArchiveBytes) + "; nothing was installed)";
    if (size > transfer.room)
        return "not enough free space for the update: it needs " + megabytes(size) + ", and " +
               megabytes(transfer.room) + " can be used on this disk (nothing was installed)";
    return std::nullopt;
}

size_t on_data(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // The announced size is read again for each chunk, since it is not stored in the Transfer.
    const auto announced = announced_size(transfer.curl);
    // The announced size is judged before the first byte is written; what
    // arrives after it, chunk by chunk (libcurl checks its own size cap only
    // against an announced length).
    auto refusal = transfer.written == 0 && announced
                       ? over_a_bound(transfer, *announced, std::nullopt)
                       : std::nullopt;
    if (!refusal)
        refusal = over_a_bound(transfer, transfer.written + bytes, announced);
    if (refusal) {
        transfer.write_error = std::move(refusal);
        // Returning CURL_WRITEFUNC_ERROR makes curl_easy_perform fail, and the real reason waits
        // in write_error.
        return CURL_WRITEFUNC_ERROR;
    }
    if (auto written = write_all(transfer.fd, std::string_view(data, bytes), transfer.target);
        !written) {
        transfer.write_error = written.error();
        return CURL_WRITEFUNC_ERROR;
    }
    transfer.written += bytes;
    (*transfer.on_chunk)(transfer.written, announced);
    return bytes;
}

// libcurl asks about once a second and after each chunk; a true answer ends the transfer.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& transfer = *static_cast<Transfer*>(user);
    // A null flag means the transfer cannot be cancelled.
    return transfer.cancelled != nullptr && transfer.cancelled->load() ? 1 : 0;
}

void global_init() {
    static std::once_flag once;
    // call_once makes sure global setup happens once per process, even when downloads start on
    // several threads.
    std::call_once(once, [] { lib().curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Only https, also after a redirect. The text options came with libcurl
// 7.85; the system libcurl of macOS 11 and 12 (7.64, 7.79) answers them with
// CURLE_UNKNOWN_OPTION and would allow every protocol, so the older bit masks
// stand in there.
void https_only(CURL* curl) {
    if (lib().curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
        lib().curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK)
        return;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // These are the bit-mask options that stand in on the older libcurl, as the comment above the
    // function explains.
    lib().curl_easy_setopt(curl, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTPS));
    lib().curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTPS));
#pragma GCC diagnostic pop
}

void configure(CURL* curl, const std::string& url, Transfer& transfer, char* error_buffer) {
    lib().curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    https_only(curl);
    lib().curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    lib().curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    // With FAILONERROR, an HTTP error status fails the transfer instead of saving the error page
    // as the archive.
    lib().curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // NOSIGNAL keeps libcurl from using signals for its timeouts, which matters when the download
    // runs off the main thread.
    lib().curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib().curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    // A transfer that crawls for a minute is given up, and any after its time.
    lib().curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, update_limits::kMinBytesPerSecond);
    lib().curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    lib().curl_easy_setopt(curl, CURLOPT_TIMEOUT, update_limits::kMaxDownloadSeconds);
    // libcurl checks this cap ahead of time when a length is announced; on_data checks it as the
    // chunks arrive.
    lib().curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxArchiveBytes));
    // Progress has to be switched on, or on_progress is never called and cancelling has no effect.
    lib().curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib().curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    lib().curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    lib().curl_easy_setopt(curl, CURLOPT_USERAGENT, "vesperun1-recomp-launcher");
    // The buffer lives on download_file's stack for the whole transfer, and libcurl writes its
    // detail text there.
    lib().curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
    lib().curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_data);
    lib().curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // Extra certificates are honoured only outside release builds, and an empty variable is
    // ignored.
    if (!release_build()) {
        if (const char* ca = std::getenv("VESPERUN1_TEST_CA"); ca != nullptr && *ca != '\0')
            lib().curl_easy_setopt(curl, CURLOPT_CAINFO, ca);
    }
}

std::string transfer_error(CURLcode code, const char* detail) {
    std::string text = "the download failed: ";
    // Cancelling gives its own text, with no "the download failed:" prefix.
    if (code == CURLE_ABORTED_BY_CALLBACK)
        return std::string(kDownloadCancelled);
    if (code == CURLE_FILESIZE_EXCEEDED)
        return "the update archive is larger than an update may be (over " +
               megabytes(kMaxArchiveBytes) + "; nothing was installed)";
    if (code == CURLE_PARTIAL_FILE)
        return text + "the connection ended before the whole update arrived";
    // libcurl's detail text is preferred; if the buffer is still empty, the generic text for the
    // code is used.
    text += *detail != '\0' ? std::string(detail) : std::string(lib().curl_easy_strerror(code));
    return text;
}

} // namespace

Result<uint64_t> download_file(const std::string& url, const fs::path& target,
                               const ChunkSeen& on_chunk, const std::atomic<bool>* cancelled) {
    // The library load is checked here, so lib() can dereference the loaded calls without checking
    // again.
    if (auto loaded = platform::curl_calls(); !loaded)
        return fail("the download could not start: " + loaded.error());
    global_init();
    const uint64_t room = update_limits::writable_bytes(target.parent_path());
    // Zero room is refused before the target file is even created.
    if (room == 0)
        return fail("not enough free space for the update on this disk (nothing was installed)");
    // O_EXCL makes an existing file at `target` an error rather than something to overwrite; the
    // new file is readable by its owner only.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(file_error(target, errno));
    // The handle is freed by curl_easy_cleanup on every return below.
    std::unique_ptr<CURL, decltype(platform::CurlCalls::curl_easy_cleanup)> curl(
        lib().curl_easy_init(), lib().curl_easy_cleanup);
    if (!curl) {
        ::close(fd);
        return fail("the download could not start");
    }
    Transfer transfer{curl.get(), fd, target, 0, std::nullopt, &on_chunk, room, cancelled};
    char error_buffer[CURL_ERROR_SIZE] = {};
    configure(curl.get(), url, transfer, error_buffer);
    const CURLcode code = lib().curl_easy_perform(curl.get());
    // The file is flushed before it is closed, and errno is saved right away because close may
    // change it.
    const bool flushed = ::fsync(fd) == 0;
    const int flush_errno = errno;
    ::close(fd);
    // write_error goes first because a refused chunk also makes libcurl return a write error,
    // whose text would hide the reason.
    if (transfer.write_error)
        return fail(*transfer.write_error);
    if (code != CURLE_OK)
        return fail(transfer_error(code, error_buffer));
    // A failed flush is reported only once the transfer itself has succeeded.
    if (!flushed)
        return fail(file_error(target, flush_errno));
    return transfer.written;
}
