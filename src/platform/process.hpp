#pragma once
// Child processes: start with chosen streams, environment, working folder and
// process group; wait; replace this process; read a pipe to its end.
#include "app/result.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

/// An owned file descriptor, closed when it goes away.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    void reset();

  private:
    int m_fd = -1;
};

/// Where one of a child's standard streams goes.
struct Stdio {
    enum class Kind { Null, Inherit, Pipe, File };
    Kind kind = Kind::Null;
    std::filesystem::path file; ///< for File: appended to, created when missing

    static Stdio null() { return {}; }
    static Stdio inherit() { return {Kind::Inherit, {}}; }
    static Stdio pipe() { return {Kind::Pipe, {}}; }
    static Stdio to_file(std::filesystem::path path) { return {Kind::File, std::move(path)}; }
};

enum class ProcessGroup { Same, New };

/// A program to start. Without a folder in its name the program is looked up
/// on the PATH the child will see.
struct Command {
    std::string program;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env; ///< set or replaced
    std::vector<std::string> env_remove;
    bool env_clear = false; ///< start from an empty environment
    std::optional<std::filesystem::path> cwd;
    Stdio in = Stdio::null();
    Stdio out = Stdio::inherit();
    Stdio err = Stdio::inherit();
    ProcessGroup group = ProcessGroup::Same;

    Command() = default;
    Command(std::string program_, std::vector<std::string> args_ = {})
        : program(std::move(program_)), args(std::move(args_)) {}
};

/// A started child; the pipes it was given are ours to read or write.
struct Child {
    int32_t pid = 0;
    Fd in, out, err;
};

/// How a child ended.
struct ExitStatus {
    enum class Kind { Exited, Signaled, Unknown };
    Kind kind = Kind::Unknown;
    int value = 0; ///< the exit status or the signal number

    /// The exit code, or -1 for a signal or an unknown end.
    int code() const { return kind == Kind::Exited ? value : -1; }
};

/// The POSIX name of a signal ("SIGSEGV"), the same on every host although
/// the numbers differ; nothing for a signal without a common name.
std::optional<std::string_view> signal_name(int signal);

Result<Child> spawn(const Command& command);
/// Waits for the child to end. Never holds a lock of ours.
ExitStatus wait_status(int32_t pid);
/// The exit code, or -1 for a signal or a failed wait.
inline int wait(int32_t pid) {
    return wait_status(pid).code();
}
/// Starts the command and reaps it in the background, never waiting for it.
Result<void> spawn_detached(const Command& command);
/// Runs to the end; gives the exit code or the reason it could not start.
Result<int> run(const Command& command);
/// Replaces this process with the command; returns only on failure.
Result<void> exec(const Command& command);

/// Sends SIGTERM to the process group led by `pid`; does nothing for a pid
/// that could address more than one group (0, 1 or negative).
void kill_tree(int32_t pid);
/// Runs the command to its end and gives its standard output when it exited
/// with status 0 and wrote valid UTF-8; its standard error is discarded.
std::optional<std::string> command_stdout(Command command);
/// The program's standard output trimmed, or empty text when it failed.
std::string command_output(std::string_view program, std::vector<std::string> args);

/// Reads the descriptor to its end, giving each line (without its line break)
/// decoded lossily; a last line without a break is given too.
void read_lines(const Fd& fd, const std::function<void(std::string)>& on_line);
/// Reads the descriptor to its end.
std::string read_all(const Fd& fd);

/// Both output streams of a child, read to their ends.
struct Output {
    std::string out;
    std::string err;
};
/// Reads the child's two output pipes to their ends at once, on this thread,
/// so the child never blocks on a full one; then waits for its exit.
struct Finished {
    Output output;
    ExitStatus status;
};
Finished read_both_and_wait(Child& child);

} // namespace platform
