// Commands of the application core: the Play request and the system helpers.
#include "lib/command_table.hpp"
#include "platform/opener.hpp"

void add_core_commands(CommandTable& table) {
    table.add({"take_play_request", Runs::Ordered, [](AppHandle& app, const Args&) -> Result<Json> {
                   return app.state.play_request.exchange(false);
               }});
    table.add({"open_url", Runs::Ordered, [](AppHandle&, const Args& args) -> Result<Json> {
                   const auto url = TRY(args.text("url"));
                   TRY(platform::open_url(url));
                   return nullptr;
               }});
    table.add({"reveal", Runs::Ordered, [](AppHandle&, const Args& args) -> Result<Json> {
                   const auto path = TRY(args.text("path"));
                   TRY(platform::reveal(path));
                   return nullptr;
               }});
}
