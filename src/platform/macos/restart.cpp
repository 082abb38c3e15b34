#include "platform/restart.hpp"

#include "platform/executable.hpp"
#include "platform/package.hpp"
#include "platform/process.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace platform {
namespace {

// A small shell of its own waits for this process to end, then starts the
// bundle again through Launch Services, as a new instance with the same
// arguments.
Command relaunch_command(const std::filesystem::path& bundle,
                         const std::vector<std::string>& args) {
    Command command("/bin/sh", {"-c",
                                "pid=$1; app=$2; shift 2\n"
                                "while kill -0 \"$pid\" 2>/dev/null; do sleep 0.2; done\n"
                                "exec /usr/bin/open -n \"$app\" --args \"$@\"",
                                "vesperun1-relaunch", std::to_string(::getpid()),
                                bundle.string()});
    for (size_t i = 1; i < args.size(); ++i)
        command.args.push_back(args[i]);
    command.in = Stdio::null();
    command.out = Stdio::null();
    command.err = Stdio::null();
    command.group = ProcessGroup::New;
    return command;
}

} // namespace

// An .app starts again through Launch Services once this process has ended;
// a program outside a bundle replaces this process.
std::string restart_self(const std::vector<std::string>& args,
                         const std::filesystem::path& program) {
    std::filesystem::path target = program;
    if (target.empty()) {
        const auto self = executable_path();
        if (!self)
            return "restart failed: the program's path is unknown";
        target = *self;
    }
    if (const auto bundle = bundle_of(target)) {
        if (auto started = spawn(relaunch_command(*bundle, args)); !started)
            return "restart failed: " + started.error();
        return {};
    }
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(target.c_str(), argv.data());
    return "restart failed: " + target.string() + ": " + std::strerror(errno);
}

} // namespace platform
