#pragma once
// Times the stages of a build the window started, from its output lines, and
// adds them to this machine's record of build times when the build ends well.
#include "prepare/child_events.hpp"
#include "prepare/tracker.hpp"

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>

/// A build that changes the install, or one that only plans and checks.
enum class BuildRun { Real, Dry };

class BuildTimer : public ChildWatch {
  public:
    /// Seconds since the build started.
    using Clock = std::function<double()>;

    /// `data` is the launcher's data folder; the clock starts now unless one is given.
    BuildTimer(std::filesystem::path data, BuildRun run, Clock clock = nullptr);

    void line(std::string_view line) override;
    void output_ended() override;
    void exited(int code) override;

  private:
    // Records the stage times once the output has ended and the exit is
    // known, in whichever order they come; only a real run that ended with 0.
    void record_when_over();

    std::filesystem::path m_data;
    BuildRun m_run;
    Clock m_clock;
    std::mutex m_mutex;
    Tracker m_tracker;
    bool m_output_ended = false;
    std::optional<int> m_code;
};
