// Process control on POSIX systems (Linux and macOS alike).
#include "platform/process.hpp"

#include "app/activity.hpp"
#include "app/text.hpp"
#include "platform/programs.hpp"
#include "platform/spawn_streams.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

// Self-assignment is skipped because reset would otherwise close the very descriptor being kept;
// the source is left at -1 so its destructor closes nothing.
Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        reset();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

Fd::~Fd() {
    reset();
}

// Any negative value means no descriptor, and reset always leaves -1, so calling it twice closes
// only once.
void Fd::reset() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

namespace {

std::string errno_text(int err) {
    return std::strerror(err);
}

// The environment the child gets, as NAME=value texts.
std::vector<std::string> child_environment(const Command& command) {
    // vars holds the current values and order keeps the position where each name first appeared,
    // so inherited names keep their order and newly set names follow them.
    std::map<std::string, std::string> vars;
    std::vector<std::string> order;
    auto put = [&](const std::string& name, const std::string& value) {
        if (vars.find(name) == vars.end())
            order.push_back(name);
        vars[name] = value;
    };
    if (!command.env_clear) {
        for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
            std::string_view entry(*e);
            const size_t eq = entry.find('=');
            // Entries without '=' or with an empty name are skipped; only the first '=' splits, so
            // a value may itself contain '='.
            if (eq == std::string_view::npos || eq == 0)
                continue;
            put(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
        }
    }
    // env is applied after the removals, so a name that is both removed and set ends up set.
    for (const auto& name : command.env_remove)
        vars.erase(name);
    for (const auto& [name, value] : command.env)
        put(name, value);
    std::vector<std::string> out;
    for (const auto& name : order) {
        auto it = vars.find(name);
        if (it != vars.end())
            out.push_back(name + "=" + it->second);
    }
    return out;
}

// The name must be followed by '=', so looking up PATH does not match an entry such as PATHX=...;
// the first match wins.
std::optional<std::string> env_value(const std::vector<std::string>& env, std::string_view name) {
    for (const auto& entry : env) {
        if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
            entry[name.size()] == '=')
            return entry.substr(name.size() + 1);
    }
    return std::nullopt;
}

// stat follows links, so a link to an executable regular file counts; folders are rejected even
// when they are searchable.
bool is_executable_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// The program's file: as given when it names a folder, else the first match
// on the child's PATH.
Result<std::string> resolve_program(const std::string& program,
                                    const std::vector<std::string>& env) {
    // An empty name fails at once with ENOENT instead of being tried as "dir/" on each PATH entry.
    if (program.empty())
        return fail(errno_text(ENOENT));
    // Any slash, not only a leading one, means the name is used as a path without searching.
    if (program.find('/') != std::string::npos)
        return program;
    // The child's PATH is searched, not ours, so a Command that changes PATH finds programs there;
    // with no PATH at all, /usr/bin and /bin are tried.
    const std::string path = env_value(env, "PATH").value_or("/usr/bin:/bin");
    for (const std::string_view dir : split(path, ':')) {
        // An empty PATH element means the current folder, so "/usr/bin::/bin" also tries
        // ./program.
        const std::string candidate =
            (dir.empty() ? std::string(".") : std::string(dir)) + "/" + program;
        if (is_executable_file(candidate))
            return candidate;
    }
    return fail(errno_text(ENOENT));
}

// The pointers point into the strings' buffers, so texts must stay alive and unchanged while the
// result is in use; the trailing nullptr ends the list, as argv and envp require.
std::vector<char*> c_strings(std::vector<std::string>& texts) {
    std::vector<char*> out;
    out.reserve(texts.size() + 1);
    for (auto& t : texts)
        out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

// The descriptor a child's stream is connected to, opened here so a failure
// names the file. `ours` receives our end of a pipe.
Result<Fd> open_stream(const Stdio& stdio, bool for_input, Fd& ours) {
    switch (stdio.kind) {
    case Stdio::Kind::Inherit:
        // An empty Fd tells the caller to leave this stream as it is, so the child shares ours.
        return Fd();
    case Stdio::Kind::Null: {
        // O_CLOEXEC keeps the descriptor out of the new program; only its dup2 copy on 0, 1 or 2
        // survives, because dup2 clears that flag on the copy.
        const int fd = ::open("/dev/null", (for_input ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
        if (fd < 0)
            return fail(file_error("/dev/null", errno));
        return Fd(fd);
    }
    case Stdio::Kind::File: {
        // Input files must already exist; output files are appended to, or created with mode 0644
        // less the umask.
        const int flags = for_input ? O_RDONLY : (O_WRONLY | O_CREAT | O_APPEND);
        const int fd = ::open(stdio.file.c_str(), flags | O_CLOEXEC, 0644);
        if (fd < 0)
            return fail(file_error(stdio.file, errno));
        return Fd(fd);
    }
    case Stdio::Kind::Pipe: {
        const auto ends = TRY(cloexec_pipe());
        // For the child's input we keep the write end and hand over the read end; for its output
        // it is the other way round.
        ours = Fd(for_input ? ends[1] : ends[0]);
        return Fd(for_input ? ends[0] : ends[1]);
    }
    }
    return Fd();
}

struct Prepared {
    std::string file;
    std::vector<std::string> argv;
    std::vector<std::string> env;
};

// The environment is built first because the program lookup searches its PATH; argv[0] is the
// program as given, not the resolved file.
Result<Prepared> prepare(const Command& command) {
    Prepared p;
    p.env = child_environment(command);
    p.file = TRY(resolve_program(command.program, p.env));
    p.argv.push_back(command.program);
    p.argv.insert(p.argv.end(), command.args.begin(), command.args.end());
    return p;
}

} // namespace

Result<Child> spawn(const Command& command) {
    Prepared p = TRY(prepare(command));
    Child child;
    // If a later stream fails to open, TRY returns, and the earlier Fds and the pipe ends in child
    // close as they go out of scope.
    Fd in = TRY(open_stream(command.in, true, child.in));
    Fd out = TRY(open_stream(command.out, false, child.out));
    Fd err = TRY(open_stream(command.err, false, child.err));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only streams that were opened here get a dup2; an inherited stream keeps the descriptor the
    // child already has from us.
    if (in)
        posix_spawn_file_actions_adddup2(&actions, in.get(), 0);
    if (out)
        posix_spawn_file_actions_adddup2(&actions, out.get(), 1);
    if (err)
        posix_spawn_file_actions_adddup2(&actions, err.get(), 2);
    // The folder change happens in the child; our own working folder is unchanged.
    if (command.cwd)
        posix_spawn_file_actions_addchdir_np(&actions, command.cwd->c_str());

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with no blocked signals, whatever mask this thread has.
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    // A child starts with default signal handling even when we ignore SIGPIPE.
    posix_spawnattr_setsigdefault(&attr, &all);
    if (command.group == ProcessGroup::New) {
        flags |= POSIX_SPAWN_SETPGROUP;
        // Process group 0 makes the child lead a new group whose id is its own pid, which is the
        // group kill_tree signals.
        posix_spawnattr_setpgroup(&attr, 0);
    }
    keep_only_standard_streams(actions, flags, {!in, !out, !err});
    posix_spawnattr_setflags(&attr, flags);

    // argv and envp point into p, which stays alive until posix_spawn returns.
    auto argv = c_strings(p.argv);
    auto envp = c_strings(p.env);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, p.file.c_str(), &actions, &attr, argv.data(), envp.data());
    // The actions and attributes are freed on both outcomes; in, out and err close when spawn
    // returns, leaving the child its copies and us the pipe ends held in child.
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns the error number instead of setting errno.
    if (rc != 0)
        return fail(errno_text(rc));
    child.pid = pid;
    return child;
}

// This is a linear search of the table, so a signal that is not listed, such as a real-time one,
// gives nothing.
std::optional<std::string_view> signal_name(int signal) {
    // The signals a program can end by, whether it raised them or was sent them.
    static constexpr std::pair<int, std::string_view> kNames[] = {
        {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},
        {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
        {SIGKILL, "SIGKILL"}, {SIGUSR1, "SIGUSR1"}, {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
        {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"}, {SIGSYS, "SIGSYS"},
        {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"},
    };
    for (const auto& [number, name] : kNames) {
        if (number == signal)
            return name;
    }
    return std::nullopt;
}

ExitStatus wait_status(int32_t pid) {
    int status = 0;
    for (;;) {
        // Only an interrupted wait is retried; any other failure, such as ECHILD, gives the
        // default Unknown status.
        const pid_t r = ::waitpid(pid, &status, 0);
        if (r == pid)
            break;
        if (r < 0 && errno == EINTR)
            continue;
        return {};
    }
    // For example, exit(3) gives Exited with 3, and a kill by SIGTERM gives Signaled with that
    // signal's number; any other status is Unknown.
    if (WIFEXITED(status))
        return {ExitStatus::Kind::Exited, WEXITSTATUS(status)};
    if (WIFSIGNALED(status))
        return {ExitStatus::Kind::Signaled, WTERMSIG(status)};
    return {};
}

Result<void> spawn_detached(const Command& command) {
    const Child child = TRY(spawn(command));
    // The program runs either way; without a thread to reap it, it stays a
    // zombie until the launcher ends, which harms nothing.
    (void)start_activity([pid = child.pid] { wait_status(pid); });
    return {};
}

Result<int> run(const Command& command) {
    const Child child = TRY(spawn(command));
    // A failed wait still gives a successful Result, holding -1 from wait().
    return wait(child.pid);
}

Result<void> exec(const Command& command) {
    Prepared p = TRY(prepare(command));
    Fd unused;
    // There is no child here, so the pipe ends that would be ours go into unused, which this
    // process keeps until execve.
    Fd in = TRY(open_stream(command.in, true, unused));
    Fd out = TRY(open_stream(command.out, false, unused));
    Fd err = TRY(open_stream(command.err, false, unused));
    // The folder changes in this process itself, since it is about to become the command; when
    // chdir fails, the folder's error is returned and nothing has been redirected yet.
    if (command.cwd && ::chdir(command.cwd->c_str()) != 0)
        return fail(file_error(*command.cwd, errno));
    // The opened Fds have O_CLOEXEC and close at execve, while their copies on 0, 1 and 2 stay
    // open for the new program.
    if (in)
        ::dup2(in.get(), 0);
    if (out)
        ::dup2(out.get(), 1);
    if (err)
        ::dup2(err.get(), 2);
    if (command.group == ProcessGroup::New)
        ::setpgid(0, 0);
    auto argv = c_strings(p.argv);
    auto envp = c_strings(p.env);
    ::execve(p.file.c_str(), argv.data(), envp.data());
    // This line is reached only when execve fails; the folder change and the stream redirections
    // already made stay in effect for this process.
    return fail(errno_text(errno));
}

std::optional<std::string> command_stdout(Command command) {
    // Output always goes to a pipe and errors to /dev/null, whatever the caller set; input stays
    // as the caller chose.
    command.out = Stdio::pipe();
    command.err = Stdio::null();
    auto child = spawn(command);
    if (!child)
        return std::nullopt;
    // The pipe is read to its end before waiting, so a child writing more than the pipe holds
    // never blocks while we wait for it.
    std::string text = read_all(child->out);
    // A nonzero exit or text that is not valid UTF-8 gives nothing; a successful run with no
    // output gives empty text.
    if (wait(child->pid) != 0 || !valid_utf8(text))
        return std::nullopt;
    return text;
}

std::string command_output(std::string_view program, std::vector<std::string> args) {
    auto out = command_stdout(Command(std::string(program), std::move(args)));
    // A failure and an empty output both give empty text, so callers cannot tell them apart.
    return out ? std::string(trim(*out)) : std::string();
}

namespace {

// Reads interrupted by a signal are retried; 0 at end of input and -1 for other errors go back to
// the caller, whose loops stop on either.
ssize_t read_some(int fd, char* buf, size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, buf, size);
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

} // namespace

Finished read_both_and_wait(Child& child) {
    Finished done;
    // open starts false for a stream that is not a pipe, so that stream is never polled.
    struct Stream {
        const Fd* fd;
        std::string* text;
        bool open;
    } streams[2] = {{&child.out, &done.output.out, static_cast<bool>(child.out)},
                    {&child.err, &done.output.err, static_cast<bool>(child.err)}};
    char buf[65536];
    for (;;) {
        pollfd fds[2];
        nfds_t count = 0;
        Stream* polled[2];
        // The poll set is rebuilt each round from the streams still open, and polled maps each
        // poll slot back to its stream.
        for (auto& stream : streams) {
            if (!stream.open)
                continue;
            fds[count] = {stream.fd->get(), POLLIN, 0};
            polled[count++] = &stream;
        }
        // With both streams at their end, or neither piped, reading is done.
        if (count == 0)
            break;
        // The poll has no timeout; an interrupted poll is retried, and any other poll error stops
        // reading with what has been gathered so far.
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (nfds_t i = 0; i < count; ++i) {
            // A hung-up or failed pipe also sets revents, so it is read once more, gives 0 or -1
            // and is marked closed.
            if (fds[i].revents == 0)
                continue;
            // One read per ready stream each round lets both pipes drain in turn, so neither fills
            // while the other is being read.
            const ssize_t n = read_some(fds[i].fd, buf, sizeof buf);
            if (n > 0)
                polled[i]->text->append(buf, static_cast<size_t>(n));
            else
                polled[i]->open = false;
        }
    }
    // The wait comes only after both pipes have closed; a child that closed its outputs but keeps
    // running is waited for here.
    done.status = wait_status(child.pid);
    return done;
}

// Reading stops at end of input or at the first read error, giving what was read up to then.
std::string read_all(const Fd& fd) {
    std::string out;
    char buf[65536];
    ssize_t n;
    while ((n = read_some(fd.get(), buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    return out;
}

void read_lines(const Fd& fd, const std::function<void(std::string)>& on_line) {
    std::string pending;
    char buf[65536];
    // A trailing carriage return is dropped so CRLF lines read the same as LF ones; each line is
    // decoded on its own.
    auto give = [&](std::string_view line) {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        on_line(lossy_utf8(line));
    };
    ssize_t n;
    while ((n = read_some(fd.get(), buf, sizeof buf)) > 0) {
        pending.append(buf, static_cast<size_t>(n));
        // start moves just past each break; for pending "a\nb", "a" is given and "b" stays for the
        // next read.
        size_t start = 0;
        for (size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1)
            give(std::string_view(pending).substr(start, nl - start));
        pending.erase(0, start);
    }
    // Input ending in "\n" leaves pending empty, so no extra empty line is given.
    if (!pending.empty())
        give(pending);
}

} // namespace platform
