// Commands about the user's copy of the game.
#include "app/text.hpp"
#include "formats/sfo.hpp"
#include "lib/command_table.hpp"
#include "prepare/copy_check.hpp"

#include <filesystem>

namespace {

// What the Install tab shows of an accepted copy: the game folder, and the
// title and version from its PARAM.SFO (null when the file has none).
Json copy_record(const GameCopy& copy) {
    Json record{{"dir", path_text(copy.dir)}, {"title", nullptr}, {"version", nullptr}};
    const auto values = read_sfo(copy.dir / "PARAM.SFO");
    if (values && values->contains("TITLE"))
        record["title"] = values->at("TITLE");
    if (copy.version)
        record["version"] = *copy.version;
    return record;
}

} // namespace

void add_copy_commands(CommandTable& table) {
    table.add({"check_copy", Runs::Worker, [](AppHandle&, const Args& args) -> Result<Json> {
                   const std::filesystem::path folder = TRY(args.text("path"));
                   return copy_record(TRY(check_copy(folder)));
               }});
}
