#pragma once
// The GTK/WebKitGTK window shell: internal pieces shared by its sources.
#include "app/executor.hpp"
#include "app/json.hpp"
#include "app/result.hpp"

#include <functional>
#include <gtk/gtk.h>
#include <string>
#include <webkit2/webkit2.h>

namespace shell {

/// Runs work on the GTK main loop; from the main thread itself too, later.
void post_to_main(std::function<void()> work);

/// Runs main-thread work at once when the caller is on the main thread.
class InlineExecutor final : public Executor {
public:
    void post(std::function<void()> work) override { work(); }
};

/// Serves the embedded page under vesperun://app/.
void register_page_scheme(WebKitWebContext* context);
inline constexpr const char* kPageUrl = "vesperun://app/index.html";

/// The window shell's own commands (dialogs, clipboard); nothing when `cmd`
/// is not one of them.
std::optional<Result<Json>> shell_command(GtkWindow* parent, const std::string& cmd, const Json& args);

} // namespace shell
