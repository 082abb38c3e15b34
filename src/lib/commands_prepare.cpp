// Commands of the preparation: prerequisites and the rebuild.
#include "lib/command_table.hpp"
#include "prepare/build_times.hpp"
#include "prepare/learned_weights.hpp"
#include "prepare/prereqs.hpp"
#include "prepare/rebuild.hpp"
#include "prepare/tracker.hpp"

namespace {

// Stage ids to numbers, as the page reads them.
Json stage_table(const std::vector<std::pair<std::string, double>>& stages) {
    Json out = Json::object();
    for (const auto& [id, value] : stages)
        out[id] = value;
    return out;
}

} // namespace

void add_prepare_commands(CommandTable& table) {
    table.add({"check_prereqs", Runs::Worker, [](AppHandle&, const Args& args) -> Result<Json> {
                   const auto install_dir = TRY(args.optional_text("installDir"));
                   return to_json(
                       check_prereqs(TRY(args.text("firmware")), install_dir.value_or("")));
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
    // The build card's bar weighs the stages as the headless tracker does:
    // with the weights this machine's earlier builds taught.
    table.add({"stage_weights", Runs::Worker, [](AppHandle& app, const Args&) -> Result<Json> {
                   return stage_table(learned_weights(read_build_times(app.places.data)));
               }});
    // How long each stage has ever taken here, so the page can tell a quiet
    // build from a stuck one.
    table.add({"stage_longest", Runs::Worker, [](AppHandle& app, const Args&) -> Result<Json> {
                   return stage_table(longest_stage_times(read_build_times(app.places.data)));
               }});
    table.add({"cancel_rebuild", Runs::Ordered, [](AppHandle& app, const Args&) -> Result<Json> {
                   cancel_rebuild(app.state);
                   return nullptr;
               }});
}
