/*
 * Takes a frame capture in a live report folder. capture counts the "capture " lines already
 * recorded to number the new one, creates the .dump-now trigger, copies the frame.ppm already on
 * disk into shots/, and reads the last captured frame number from the tail of game.log. It then
 * appends a line to captures.txt and an event to events.tsv. The first failing step ends the
 * capture, and anything written before it stays.
 */
#include "report/capture.hpp"

#include "app/files.hpp"
#include "app/text.hpp"
#include "platform/process.hpp"
#include "report/report.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace report {
namespace {

// The size of the game.log tail that is searched for the frame marker; a marker that lies earlier
// in the log is not found.
constexpr off_t kLogTail = 524288;
// A frame of the largest window the game draws (RGB, 8 bits each) fits.
constexpr uint64_t kMaxFrameBytes = 64u << 20;
// One short line per capture; a session makes a few dozen.
constexpr uint64_t kMaxCapturesBytes = 1u << 20;
// The marker before a frame number in game.log; the number runs from just after it up to the next
// space.
constexpr std::string_view kCapturedFrame = "] captured frame ";

std::string errno_text(int err) {
    return std::strerror(err);
}

// Opens in append mode and creates the file when it is absent. A write of fewer bytes than asked
// counts as a failure, although those bytes stay in the file.
Result<void> append(const fs::path& path, std::string_view bytes) {
    const platform::Fd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (!fd)
        return fail(errno_text(errno));
    const ssize_t n = ::write(fd.get(), bytes.data(), bytes.size());
    if (n < 0)
        return fail(errno_text(errno));
    if (static_cast<size_t>(n) != bytes.size())
        return fail("short write");
    return {};
}

} // namespace

// A file that can't be read within the limit, or isn't valid UTF-8, gives 0, so the next capture
// is numbered 1.
uint32_t count_captures(const fs::path& folder) {
    const auto text = read_file(folder / "captures.txt", kMaxCapturesBytes);
    if (!text || !valid_utf8(*text))
        return 0;
    uint32_t count = 0;
    for (const std::string_view line : split_lines(*text))
        count += line.starts_with("capture ");
    return count;
}

std::optional<uint64_t> last_captured_frame(const fs::path& log) {
    auto file = open_input(log);
    // A failed open becomes a failed tail read, so both cases end in nullopt below.
    const auto tail = file ? file->read_tail(kLogTail) : Result<std::string>(fail(file.error()));
    if (!tail)
        return std::nullopt;
    const std::string text = lossy_utf8(*tail);
    // rfind takes the last marker in the tail, which is the latest frame logged.
    const size_t at = text.rfind(kCapturedFrame);
    if (at == std::string::npos)
        return std::nullopt;
    const std::string_view after = std::string_view(text).substr(at + kCapturedFrame.size());
    // For "] captured frame 1234 at", the digits "1234" between the marker and the next space are
    // parsed. Text with no space after it is used whole, and anything that isn't all digits gives
    // nothing.
    return decimal_u64(after.substr(0, after.find(' ')));
}

Result<void> capture(const fs::path& folder, std::string_view utc, uint64_t ms) {
    // Numbers follow the lines already recorded: with two capture lines in the file, this capture
    // is 3.
    const uint32_t n = count_captures(folder) + 1;
    const std::string number = std::to_string(n);

    // Creating the trigger is the one step whose failure stops the capture before anything else is
    // written.
    const platform::Fd trigger(
        ::open((folder / ".dump-now").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!trigger)
        return fail(file_error(folder, errno));

    // The game leaves its last whole frame in frame.ppm; the trigger only
    // asks for the next one, so this capture keeps the frame already there.
    const fs::path copy = folder / "shots" / ("shot" + number + ".ppm");
    const auto frame_bytes = read_file(folder / "frame.ppm", kMaxFrameBytes);
    // A missing or too-large frame, or a failed copy, is not an error; the capture then records
    // "-" for the shot.
    const bool copied =
        frame_bytes && write_file_atomic(copy, copy.native() + ".tmp", *frame_bytes);
    const std::string shot = copied ? "shots/shot" + number + ".png" : "-";

    const auto frame = last_captured_frame(folder / "game.log");
    const std::string frame_text = frame ? ", frame ~" + std::to_string(*frame) : "";
    // TRY returns the append's failure at once, so no event is written when captures.txt can't be.
    TRY(append(folder / "captures.txt", "capture " + number + " at " + std::string(utc) +
                                            " UTC (last whole frame: " + shot + frame_text +
                                            ")\n"));

    // The event detail repeats the same facts as key=value words, e.g. "n=3 frame=1234 shot=-".
    std::string detail = "n=" + number;
    if (frame)
        detail += " frame=" + std::to_string(*frame);
    detail += " shot=" + shot;
    return event(folder, ms, utc, "capture", detail);
}

} // namespace report
