// Commands of the preparation: prerequisites and the rebuild.
#include "lib/command_table.hpp"
#include "prepare/prereqs.hpp"
#include "prepare/rebuild.hpp"
#include "prepare/tracker.hpp"

void add_prepare_commands(CommandTable& table) {
    table.add({"check_prereqs", Runs::Worker, [](AppHandle&, const Args& args) -> Result<Json> {
                   return to_json(check_prereqs(TRY(args.text("firmware"))));
               }});
    table.add({"install_clt", Runs::Ordered, [](AppHandle&, const Args&) -> Result<Json> {
                   TRY(install_clt());
                   return nullptr;
               }});
    table.add({"install_brew", Runs::Ordered, [](AppHandle& app, const Args& args) -> Result<Json> {
                   TRY(install_brew(app, TRY(args.text_list("packages"))));
                   return nullptr;
               }});
    table.add({"cancel_setup", Runs::Ordered, [](AppHandle& app, const Args&) -> Result<Json> {
                   cancel_setup(app.state);
                   return nullptr;
               }});
    table.add({"start_rebuild", Runs::Ordered, [](AppHandle& app, const Args& args) -> Result<Json> {
                   TRY(start_rebuild(app, TRY(args.record("req", rebuild_request_from_json))));
                   return nullptr;
               }});
    // The build card's bar weighs the stages as the headless tracker does.
    table.add({"stage_weights", Runs::Ordered, [](AppHandle&, const Args&) -> Result<Json> {
                   Json weights = Json::object();
                   for (const auto& [id, weight] : stage_weights())
                       weights[std::string(id)] = weight;
                   return weights;
               }});
    table.add({"cancel_rebuild", Runs::Ordered, [](AppHandle& app, const Args&) -> Result<Json> {
                   cancel_rebuild(app.state);
                   return nullptr;
               }});
}
