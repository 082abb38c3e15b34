/*
 * Follows a build child to its end. Two threads read its standard output and standard error into
 * one shared queue, with error lines marked by a "LOG " prefix. The calling thread takes lines off
 * the queue, prints and logs them, feeds them to the tracker and reports progress. The queue wakes
 * the caller at least every five seconds even when there is no output, so the bar still advances
 * with elapsed time. Only after both readers have reported done does it join them and reap the
 * child for its exit code.
 */
#include "prepare/build_follow.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// One channel fed by the two pipe readers.
class LineChannel {
  public:
    void push(std::string line) {
        std::lock_guard guard(m_mutex);
        m_lines.push_back(std::move(line));
        m_wake.notify_one();
    }
    void reader_done() {
        std::lock_guard guard(m_mutex);
        ++m_done;
        m_wake.notify_one();
    }
    enum class Wait { Line, Quiet, Finished };
    Wait next(std::string& line, std::chrono::seconds timeout) {
        std::unique_lock lock(m_mutex);
        // A line already queued is handed out before Finished is reported, so lines still queued
        // when both readers end are all drained first.
        m_wake.wait_for(lock, timeout, [&] { return !m_lines.empty() || m_done == 2; });
        if (!m_lines.empty()) {
            line = std::move(m_lines.front());
            m_lines.pop_front();
            return Wait::Line;
        }
        return m_done == 2 ? Wait::Finished : Wait::Quiet;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::string> m_lines;
    // Counts the readers that have reached end of stream; 2 means both pipes are finished.
    int m_done = 0;
};

// The script's line as the front end sees it: no control sequences, and never
// mistaken for one of our progress lines.
std::string output_form(std::string_view line) {
    std::string out = strip_esc(line);
    if (out.starts_with("progress"))
        out = "  " + out;
    return out;
}

} // namespace

BuildOutcome follow_build(platform::Child& child, Reporter& reporter, std::ofstream* log,
                          StageWeights weights) {
    LineChannel channel;
    std::thread out_reader([&] {
        platform::read_lines(child.out, [&](std::string line) { channel.push(std::move(line)); });
        channel.reader_done();
    });
    std::thread err_reader([&] {
        platform::read_lines(child.err, [&](std::string line) { channel.push("LOG " + line); });
        channel.reader_done();
    });
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    reporter.say(stage_text(std::nullopt), 0.03);
    BuildOutcome outcome(std::move(weights));
    for (;;) {
        std::string line;
        const auto got = channel.next(line, std::chrono::seconds(5));
        if (got == LineChannel::Wait::Finished)
            break;
        if (got == LineChannel::Wait::Line) {
            const std::string shown = output_form(line);
            say(shown);
            if (log != nullptr)
                *log << shown << '\n' << std::flush;
            outcome.tracker.feed(shown, elapsed());
            outcome.last_lines.push_back(shown);
            // Keeps a rolling window: once a 401st line arrives, the oldest one is dropped.
            if (outcome.last_lines.size() > 400)
                outcome.last_lines.erase(outcome.last_lines.begin());
        }
        // Maps the tracker's fraction onto 0.03 to 0.99, so the bar never drops below the 0.03
        // said before the loop: a fraction of 0.5 gives 0.5 * 0.96 + 0.03 = 0.51.
        const double f = std::clamp(outcome.tracker.fraction(elapsed()), 0.0, 1.0) * 0.96 + 0.03;
        const auto* step = outcome.tracker.current();
        reporter.say(stage_text(step ? std::optional<std::string_view>(step->id) : std::nullopt),
                     f);
    }
    out_reader.join();
    err_reader.join();
    outcome.code = platform::wait(child.pid);
    return outcome;
}
