// Commands of the application core: the Play request and the system helpers.
#include "app/subfolders.hpp"
#include "app/text.hpp"
#include "lib/command_table.hpp"
#include "platform/opener.hpp"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The folder list_folders lists: the one asked for, tidied ("a/./b/" is
// "a/b"), or the home folder when none was asked for.
Result<fs::path> folder_to_list(const std::optional<std::string>& asked, const fs::path& home) {
    if (!asked || trim(*asked).empty())
        return home;
    fs::path folder = fs::path(std::string(trim(*asked))).lexically_normal();
    if (!folder.is_absolute())
        return fail(*asked + ": not a full path");
    if (folder.has_relative_path() && !folder.has_filename())
        folder = folder.parent_path();
    return folder;
}

} // namespace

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
    // The page's own folder browser (used where a native dialog can't be: a
    // game controller never reaches one): {"path", "folders": [names]}.
    table.add({"list_folders", Runs::Worker, [](AppHandle& app, const Args& args) -> Result<Json> {
                   const auto asked = TRY(args.optional_text("path"));
                   const fs::path folder = TRY(folder_to_list(asked, app.places.home));
                   const auto extensions = TRY(args.optional_text_list("extensions"));
                   const auto listing = TRY(list_folder(folder, extensions.value_or(std::vector<std::string>{})));
                   Json answer{{"path", path_text(folder)}, {"folders", listing.folders}};
                   // Files only for a chooser of files: the folder chooser's answer stays as it is.
                   if (extensions)
                       answer["files"] = listing.files;
                   return answer;
               }});
}
