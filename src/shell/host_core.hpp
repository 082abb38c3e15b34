#pragma once
// The core every host of the page shares: the application, the command
// table, the thread pools, the dispatcher, the shell's own commands and the
// launcher's end. The GTK window, the macOS window and the test bridge each
// keep only their toolkit's calls (a `Toolkit`) and how an answer reaches
// their page; everything else is wired here once.
//
// Threads: no command runs on the toolkit's thread. Ordered commands run one
// after another on a thread of their own, the others on the worker pools.
#include "app/app.hpp"
#include "app/thread_pool.hpp"
#include "lib/command_table.hpp"
#include "lib/dispatch.hpp"
#include "lib/launcher.hpp"
#include "shell/shell_commands.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

/// What a host's toolkit does for the core. Called from any thread; each
/// implementation hands the work to its own loop.
class Toolkit {
  public:
    virtual ~Toolkit() = default;
    /// Hands an event to the page.
    virtual void emit(std::string_view event, const Json& payload) = 0;
    /// Ends the toolkit's loop soon; the host finishes after it.
    virtual void end_loop() = 0;
    /// Shows the PNG as the application's icon ("" for the default).
    virtual void show_app_icon(std::string png) { (void)png; }
    /// Runs `work` on the toolkit's thread later; without one, at once.
    virtual void run_on_main_thread(std::function<void()> work) { work(); }
};

/// How the launcher ends.
struct Ending {
    int code = 0;
    bool restart = false;
    std::filesystem::path program; ///< what a restart starts, when not this program
};

/// Where an answer's text goes; called once, from the thread the command ran on.
using SendText = std::function<void(std::string)>;

class HostCore {
  public:
    HostCore(std::vector<std::string> args, StartRequest start, Toolkit& toolkit);
    ~HostCore();
    HostCore(const HostCore&) = delete;
    HostCore& operator=(const HostCore&) = delete;

    /// The window's one-time setup step, in order before any page call.
    void setup();
    /// One call from the page as its text ({"cmd", "args"}, plus whatever the
    /// transport adds); `send` gets the answer's text (text_reply) exactly
    /// once, from any thread; a call that cannot be read gets its refusal.
    void call_text(std::string_view text, ShellCommands& shell, SendText send);
    /// The same for a call already read as JSON.
    void call(const Json& call, ShellCommands& shell, Reply reply);

    /// The host is going (its loop has ended or is about to): nothing
    /// reaches the toolkit any more, and an update's download stops.
    void detach();
    /// Lets the commands under way finish and stops the pools; any thread,
    /// after `detach`.
    void join();

    /// The end the application asked for; a plain end (code 0) otherwise.
    Ending ending() const;
    const AppPtr& app() const { return m_app; }
    const std::vector<std::string>& args() const { return m_args; }

  private:
    class Link;

    std::vector<std::string> m_args;
    StartRequest m_start;
    std::shared_ptr<Link> m_link;
    AppPtr m_app;
    ThreadPool m_ordered;
    ThreadPool m_workers;
    ThreadPool m_blocking;
    CommandTable m_table;
    Dispatcher m_dispatcher;
};

/// The reply to `call` as text: written where the command ran, with `before`
/// and `after` around it, the pictures the call's page holds sent as
/// references (shared_pictures.hpp).
Reply text_reply(const Json& call, SendText send, std::string before = {},
                 std::string after = {});
/// The same, as the script that answers the call (its "id") in a window's page.
Reply script_reply(const Json& call, SendText send);
/// The script that hands an event to a window's page.
std::string event_script(std::string_view event, const Json& payload);

} // namespace shell
