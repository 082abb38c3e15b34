#pragma once
// Running the port's build script from the window.
#include "app/app.hpp"
#include "app/json.hpp"
#include "app/result.hpp"
#include "platform/process.hpp"

#include <filesystem>
#include <string>
#include <vector>

struct RebuildRequest {
    std::vector<std::string> games;
    std::string out;
    bool dryRun = false;
    bool force = false;
    std::string firmware;
};
/// Reads a request sent by the page; missing members take their defaults.
Result<RebuildRequest> rebuild_request_from_json(const Json& json);

/// The script under Python with the request's options and PATH = tool_path.
Result<platform::Command> rebuild_command(const std::filesystem::path& python,
                                          const std::filesystem::path& script,
                                          const RebuildRequest& req);
/// Starts the build script with piped output in a process group of its own.
Result<platform::Child> spawn_rebuild(platform::Command command);
/// Starts the script; lines arrive as "rebuild-line", the end as "rebuild-exit".
Result<void> start_rebuild(AppHandle& app, const RebuildRequest& req);
void cancel_rebuild(AppState& state);
