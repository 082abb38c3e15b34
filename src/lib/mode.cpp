/*
 * Turns the command line and the RECOMPLAUNCHER value into a Mode. --status wins over --prepare,
 * which wins over --play; --play counts only when the variable trims to "1", and anything else
 * opens the window. Every mode but status also carries the first --game value.
 */
#include "lib/mode.hpp"

#include "app/text.hpp"

namespace {

// The first `--game VALUE` or `--game=VALUE` decides; an empty value or a
// `--game` at the end means no folder.
std::optional<std::string> game_folder(std::span<const std::string> args) {
    for (size_t i = 1; i < args.size(); ++i) {
        std::optional<std::string> value;
        if (args[i] == "--game") {
            if (i + 1 < args.size())
                value = args[i + 1];
        } else if (args[i].starts_with("--game=")) {
            // 7 is the length of "--game=", so "--game=/x" gives "/x".
            value = args[i].substr(7);
        } else {
            continue;
        }
        // The first --game decides even when it is empty: "--game= --game /x" gives no folder.
        if (!value || value->empty())
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

} // namespace

bool has_flag(std::span<const std::string> args, std::string_view flag) {
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == flag)
            return true;
    }
    return false;
}

Mode decide_mode(std::span<const std::string> args,
                 std::optional<std::string_view> recomplauncher) {
    if (has_flag(args, "--status"))
        return {ModeKind::Status, std::nullopt};
    if (has_flag(args, "--prepare"))
        return {ModeKind::Prepare, game_folder(args)};
    // Without RECOMPLAUNCHER=1, --play falls through to window mode, where record_start_request
    // reads the flag itself.
    if (recomplauncher && trim(*recomplauncher) == "1" && has_flag(args, "--play"))
        return {ModeKind::Play, game_folder(args)};
    return {ModeKind::Window, game_folder(args)};
}
