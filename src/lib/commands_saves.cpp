// Commands of the save slots, backups and transfers. All but the overview run
// behind the save guard.
#include "app/text.hpp"
#include "lib/command_table.hpp"
#include "saves/backups.hpp"
#include "saves/guard.hpp"
#include "saves/overview.hpp"
#include "saves/transfer_rpcs3.hpp"
#include "saves/transfer_zip.hpp"
#include "settings/settings_file.hpp"

namespace {

// Only a JSON string that side_from_text recognizes passes; a number, a null or an unknown word
// all fail with the same message.
Result<Side> side_from_json(const Json& value) {
    const auto side = value.is_string() ? side_from_text(value.get<std::string>()) : std::nullopt;
    if (!side)
        return fail("expected \"port\" or \"rpcs3\"");
    return *side;
}

// A backup that produced no metadata answers JSON null.
Json meta_or_null(const std::optional<BackupMeta>& meta) {
    return meta ? to_json(*meta) : Json();
}

// The save guard with the settings as they are now and the app's folders.
Result<Json> guarded(AppHandle& app, const SaveOperation& operation) {
    // The settings are read on each call, so a change saved just before applies to the very next
    // save operation.
    return with_saves(app.state, load_settings_file(app.places.data), app.places, operation);
}

} // namespace

// Every handler reads all its arguments before entering guarded, so a missing or wrong argument
// fails without taking the guard.
void add_saves_commands(CommandTable& table) {
    table.add({"saves_overview", Runs::Worker, [](AppHandle& app, const Args&) -> Result<Json> {
                   return to_json(
                       saves_overview(app.state, load_settings_file(app.places.data), app.places));
               }});
    table.add({"saves_backup", Runs::Worker, [](AppHandle& app, const Args& args) -> Result<Json> {
                   const Side side = TRY(args.record("side", side_from_json));
                   const auto user = TRY(args.text("user"));
                   const auto slot = TRY(args.optional_text("slot"));
                   // One slot alone, or the whole side with the port's trophies.
                   const auto slots = slot ? std::optional(std::vector{*slot}) : std::nullopt;
                   // For example, slot "2" gives slots {"2"} and Trophies::Without; no slot gives
                   // nullopt and Trophies::With.
                   const auto trophies = slot ? Trophies::Without : Trophies::With;
                   // The locations and the time stamp come from the guard, not from this handler,
                   // and a backup without metadata answers null through meta_or_null.
                   return guarded(app, [&](const Locations& at, uint64_t now) -> Result<Json> {
                           return meta_or_null(
                               TRY(create_backup(at, side, user, slots, trophies, "manual", now)));
                       });
               }});
    table.add({"saves_restore", Runs::Worker, [](AppHandle& app, const Args& args) -> Result<Json> {
                   // The slot is optional here; when absent, nullopt is passed on unchanged to
                   // restore_backup.
                   const auto id = TRY(args.text("id"));
                   const auto slot = TRY(args.optional_text("slot"));
                   return guarded(app, [&](const Locations& at, uint64_t now) -> Result<Json> {
                                         return to_json(TRY(restore_backup(at, id, slot, now)));
                                     });
               }});
    table.add(
        {"saves_delete_slot", Runs::Worker, [](AppHandle& app, const Args& args) -> Result<Json> {
             // Unlike saves_backup, deleting from a side requires a slot.
             const Side side = TRY(args.record("side", side_from_json));
             const auto user = TRY(args.text("user"));
             const auto slot = TRY(args.text("slot"));
             return guarded(app, [&](const Locations& at, uint64_t now) -> Result<Json> {
                 return to_json(TRY(delete_slot(at, side, user, slot, now)));
             });
         }});
    table.add(
        {"saves_delete_backup", Runs::Worker, [](AppHandle& app, const Args& args) -> Result<Json> {
             const auto id = TRY(args.text("id"));
             // Deleting a backup ignores the guard's time stamp and answers JSON null on success.
             return guarded(app, [&](const Locations& at, uint64_t) -> Result<Json> {
                 TRY(delete_backup(at, id));
                 return nullptr;
             });
         }});
    table.add(
        {"saves_export_rpcs3", Runs::Worker, [](AppHandle& app, const Args& args) -> Result<Json> {
             // Arguments are looked up by name, so reading slot before user here and user before
             // slot in the import changes nothing.
             const auto slot = TRY(args.text("slot"));
             const auto user = TRY(args.text("user"));
             return guarded(app, [&](const Locations& at, uint64_t now) -> Result<Json> {
                 return to_json(TRY(export_to_rpcs3(at, slot, user, now)));
             });
         }});
    table.add(
        {"saves_import_rpcs3", Runs::Worker, [](AppHandle& app, const Args& args) -> Result<Json> {
             const auto user = TRY(args.text("user"));
             const auto slot = TRY(args.text("slot"));
             return guarded(app, [&](const Locations& at, uint64_t now) -> Result<Json> {
                 return to_json(TRY(import_from_rpcs3(at, user, slot, now)));
             });
         }});
    table.add(
        {"saves_export_zip", Runs::Worker, [](AppHandle& app, const Args& args) -> Result<Json> {
             // A missing "slots" list reaches export_zip as nullopt.
             const auto slots = TRY(args.optional_text_list("slots"));
             // The file name is settled before the guard, so a bad one is
             // refused even while the game runs.
             const auto dest = TRY(zip_destination(TRY(args.text("dest"))));
             return guarded(app, [&](const Locations& at, uint64_t now) -> Result<Json> {
                 TRY(export_zip(at, slots, dest, now));
                 // The answer is the destination zip_destination settled on, which may differ from
                 // the text the page sent.
                 return path_text(dest);
             });
         }});
    table.add(
        {"saves_import_zip", Runs::Worker, [](AppHandle& app, const Args& args) -> Result<Json> {
             // The import path is checked only inside the guard, by import_zip, unlike the export
             // destination.
             const auto path = TRY(args.text("path"));
             return guarded(app, [&](const Locations& at, uint64_t now) -> Result<Json> {
                 return to_json(TRY(import_zip(at, path, now)));
             });
         }});
}
