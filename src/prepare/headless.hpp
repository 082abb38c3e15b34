#pragma once
// Preparing the game without a window: check the copy, run the build script,
// print progress lines, end with an exit code.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class PrepareFailure {
    WrongCopy = 1,
    Prerequisites,
    Download,
    BuildFailed,
    Busy,
    NotBuilt,
    LauncherProblem,
};

/// 40 + kind − 1.
int exit_code(PrepareFailure kind);
/// The closing line's message for a failure kind.
std::string closing_message(PrepareFailure kind);

/// Writes progress lines whose fraction never decreases.
class Reporter {
  public:
    /// The line to write for a text and fraction, or nothing when it would
    /// repeat the last one.
    std::optional<std::string> update(std::string_view text, double fraction);
    /// Writes the progress line for the text at `fraction`, when there is one.
    void say(std::string_view text, double fraction);
    /// Writes the text as a progress line at the current fraction, always.
    void fail(std::string_view text);
    double fraction() const { return m_fraction; }

  private:
    double m_fraction = 0;
    std::string m_last_text;
    double m_last_emitted = 0;
    bool m_written = false;
};

/// Writes a line to standard output and flushes it.
void say(std::string_view text);

/// The failure kind of a build script that ended with `code`.
PrepareFailure classify(int code, const std::vector<std::string>& missing,
                        const std::vector<std::string>& lines);
/// The install folder: the setting when it already holds a build, else data root + "install".
std::filesystem::path install_out(std::string_view install_dir_setting);
std::filesystem::path install_log_path();

/// The whole run; nothing on success or the failure kind.
std::optional<PrepareFailure> run_prepare(const std::optional<std::string>& game);
/// `run_prepare` with its closing line; gives the process's exit code.
int prepare_main(const std::optional<std::string>& game);
