/*
 * Exercises the platform process layer against real children started through /bin/sh, bash or
 * python3. It covers exit codes and signals, start failures, environment and working-folder
 * control, file and pipe output, descriptor isolation, group killing and exec. The helpers wrap
 * shell scripts and poll with kill(pid, 0) until a process vanishes. Each spawned child is reaped
 * with platform::wait, and a second wait on the same pid gives -1. The last test checks which
 * folder default_install_dir picks.
 */
#include "platform/folders.hpp"
#include "platform/process.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace testing_support;
using platform::Command;
using platform::Stdio;

namespace {

// Wraps a script as /bin/sh -c so each test can state its child in one line of shell.
Command sh(std::string script) {
    return Command("/bin/sh", {"-c", std::move(script)});
}

// Signal 0 delivers nothing: kill only reports whether the pid can still be signalled.
bool alive(pid_t pid) {
    return ::kill(pid, 0) == 0;
}

// Returns whether the pid disappeared within the polling that eventually allows.
bool wait_until_gone(pid_t pid) {
    return eventually([&] { return !alive(pid); });
}

} // namespace

TEST(Process, ExitCodesAndSignals) {
    for (int code : {0, 1, 3, 255}) {
        auto child = platform::spawn(sh("exit " + std::to_string(code)));
        ASSERT_TRUE(child) << child.error();
        EXPECT_EQ(platform::wait(child->pid), code);
    }
    // The shell sends SIGKILL to itself through $$, so the child ends by a signal rather than an
    // exit.
    auto killed = platform::spawn(sh("kill -KILL $$"));
    ASSERT_TRUE(killed);
    const auto status = platform::wait_status(killed->pid);
    EXPECT_EQ(status.kind, platform::ExitStatus::Kind::Signaled);
    EXPECT_EQ(status.value, SIGKILL);
    EXPECT_EQ(status.code(), -1);
    EXPECT_EQ(platform::wait(killed->pid), -1); // already reaped: the wait fails
}

// spawn passes the system's own error text through, here the one for a program that can't be
// found.
TEST(Process, StartFailureGivesTheSystemText) {
    auto missing = platform::spawn(Command("no-such-program-anywhere"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
    TempDir dir;
    Command in_missing_folder = sh("true");
    // A working folder that doesn't exist must make spawn fail rather than run the child somewhere
    // else.
    in_missing_folder.cwd = dir / "missing";
    EXPECT_FALSE(platform::spawn(in_missing_folder));
}

TEST(Process, EnvironmentFolderAndFileOutput) {
    TempDir dir;
    ScopedEnv inherited("VESPERUN_INHERITED", "yes");
    ScopedEnv removed("VESPERUN_REMOVED", "no");
    // ${VESPERUN_REMOVED-unset} prints "unset" only when the variable is absent, so removal is
    // told apart from an empty value; pwd shows cwd took effect, and the stderr echo lands in the
    // same file.
    Command c = sh("printf '%s|%s|%s|%s' \"$VESPERUN_INHERITED\" \"${VESPERUN_REMOVED-unset}\" "
                   "\"$VESPERUN_SET\" \"$(pwd)\"; echo err >&2");
    // The space and the equals sign show the value reaches the child as one entry, unsplit.
    c.env = {{"VESPERUN_SET", "a b=c"}};
    c.env_remove = {"VESPERUN_REMOVED"};
    c.cwd = dir.path();
    // Both streams name one file; the expected text is stdout's output followed by "err\n", so
    // neither write overwrites the other.
    c.out = Stdio::to_file(dir / "out.log");
    c.err = Stdio::to_file(dir / "out.log");
    auto code = platform::run(c);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(read_text(dir / "out.log"), "yes|unset|a b=c|" + dir.path().string() + "err\n");

    // The program is looked up on the PATH the child gets.
    write_script(dir / "bin/only-here", "echo found");
    Command lookup("only-here");
    // dir/bin exists only in this temporary folder, so finding the program proves lookup used the
    // child's PATH.
    lookup.env = {{"PATH", (dir / "bin").string()}};
    EXPECT_EQ(platform::command_stdout(lookup), "found\n");

    Command cleared = sh("printf '%s' \"${VESPERUN_INHERITED-gone}\"");
    // With the inherited environment dropped, the variable set by the test is absent and the
    // default "gone" expands.
    cleared.env_clear = true;
    EXPECT_EQ(platform::command_stdout(cleared), "gone");
}

TEST(Process, StdinIsEmptyByDefault) {
    // cat returns at once only if its stdin is empty; a stdin inherited from the test runner could
    // leave it waiting.
    EXPECT_EQ(platform::command_stdout(sh("cat; echo done")), "done\n");
}

TEST(Process, PipeCarriesLargeInvalidUtf8WithoutBlocking) {
    // 200 000 bytes on stdout and on stderr, some of them not UTF-8, lines of varied length.
    auto child = [] {
        // Writes 4000 lines to each stream, each carrying the bytes 0xff 0xfe that aren't valid
        // UTF-8, and ends stdout with a line that has no newline.
        Command c("/usr/bin/python3",
                  {"-c", "import sys\n"
                         "for i in range(4000):\n"
                         "    line = b'line %d \\xff\\xfe ' % i + b'x' * (i % 50) + b'\\n'\n"
                         "    sys.stdout.buffer.write(line); sys.stderr.buffer.write(line)\n"
                         "sys.stdout.buffer.write(b'last without newline')\n"});
        c.out = Stdio::pipe();
        c.err = Stdio::pipe();
        return platform::spawn(c);
    }();
    ASSERT_TRUE(child) << child.error();
    std::vector<std::string> err_lines;
    // stderr is drained on its own thread. If one pipe were read to the end while the other
    // filled, the child would block on the full pipe and neither side could go on.
    std::thread err_reader([&] {
        platform::read_lines(child->err, [&](std::string l) { err_lines.push_back(std::move(l)); });
    });
    std::vector<std::string> out_lines;
    platform::read_lines(child->out, [&](std::string l) { out_lines.push_back(std::move(l)); });
    err_reader.join();
    EXPECT_EQ(platform::wait(child->pid), 0);
    // 4001 because read_lines still delivers the final unterminated stdout line.
    ASSERT_EQ(out_lines.size(), 4001u);
    ASSERT_EQ(err_lines.size(), 4000u);
    EXPECT_EQ(out_lines[7], "line 7 \xEF\xBF\xBD\xEF\xBF\xBD xxxxxxx");
    EXPECT_EQ(out_lines.back(), "last without newline");
}

// A descriptor this process holds without close-on-exec (another library's,
// or one caught between pipe() and fcntl() on another thread) never reaches a
// child: there it would hold a pipe open for the child's whole life.
TEST(Process, ChildGetsOnlyItsThreeStreams) {
    // A plain pipe() leaves both ends without close-on-exec.
    int stray[2];
    ASSERT_EQ(::pipe(stray), 0);
    const std::string r = std::to_string(stray[0]), w = std::to_string(stray[1]);
    // Standard error passed through as it is, then given a stream of its own.
    for (const Stdio err : {Stdio::inherit(), Stdio::null()}) {
        // bash: dash reads only one digit after <&.
        Command command("/bin/bash", {"-c", "for fd in " + r + " " + w +
                             "; do (: <&$fd) 2>/dev/null && echo \"leaked $fd\"; done; "
                             "echo done"});
        command.out = Stdio::pipe();
        command.err = err;
        auto child = platform::spawn(command);
        ASSERT_TRUE(child) << child.error();
        EXPECT_EQ(platform::read_all(child->out), "done\n");
        EXPECT_EQ(platform::wait(child->pid), 0);
    }
    ::close(stray[0]);
    ::close(stray[1]);
}

TEST(Process, KillTreeReachesAGrandchild) {
    TempDir dir;
    const auto pidfile = dir / "grandchild.pid";
    // The background sleep is the grandchild; the shell writes its pid to the file and then waits
    // on it.
    Command c = sh("sleep 60 & echo $! > '" + pidfile.string() + "'; wait");
    // A new group makes the child its own group leader, checked with getpgid below, so kill_tree
    // can signal the grandchild too.
    c.group = platform::ProcessGroup::New;
    auto child = platform::spawn(c);
    ASSERT_TRUE(child);
    pid_t grandchild = 0;
    eventually([&] {
        const std::string text = read_text(pidfile);
        // Only newline-terminated text is parsed, so a half-written file isn't read as a shorter
        // pid.
        if (!text.empty() && text.back() == '\n')
            grandchild = std::stoi(text);
        return grandchild != 0;
    });
    ASSERT_GT(grandchild, 0);
    EXPECT_EQ(::getpgid(child->pid), child->pid);
    platform::kill_tree(child->pid);
    // wait gives -1 here, as it does for a child ended by a signal.
    EXPECT_EQ(platform::wait(child->pid), -1);
    // The grandchild isn't this process's child, so the test can only poll until its pid is gone.
    EXPECT_TRUE(wait_until_gone(grandchild));
}

TEST(Process, ExecReplacesTheProcess) {
    // The test forks first so that exec replaces the forked copy and not the test runner.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Exit 7 only if the shell's $$ equals the forked pid, proving exec kept the process;
        // _exit(99) is reached only if exec returns.
        Command c = sh("test \"$$\" = \"$EXPECTED_PID\" && exit 7; exit 8");
        c.env = {{"EXPECTED_PID", std::to_string(::getpid())}};
        (void)platform::exec(c);
        ::_exit(99);
    }
    EXPECT_EQ(platform::wait(pid), 7);
}

TEST(Folders, DefaultInstallFolderIsTheCheckoutsPortTree) {
    // Development builds use the repository's stand-in port when it exists.
    const auto port = std::filesystem::path(VESPERUN_SOURCE_DIR) / "port";
    // With the port folder beside the sources, the canonical path of that folder is expected;
    // otherwise the install folder under data_root().
    if (std::filesystem::is_directory(port))
        EXPECT_EQ(platform::default_install_dir(), std::filesystem::canonical(port));
    else
        EXPECT_EQ(platform::default_install_dir(), platform::data_root() / "install");
}
