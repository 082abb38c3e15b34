/*
 * Finds the commit of the port sources: first from BUILD_INFO.json in the port root, otherwise
 * from git run in that root.
 */
#include "update/sources.hpp"

#include "app/files.hpp"
#include "app/json.hpp"
#include "app/text.hpp"
#include "platform/process.hpp"
#include "platform/programs.hpp"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kMaxBuildInfoBytes = 64 * 1024;

std::optional<std::string> commit_of_build_info(std::string_view text) {
    const auto json = parse_json(text, JsonKind::InstallRecord);
    if (!json || !json->is_object())
        return std::nullopt;
    const auto commit = json->find("port_commit");
    if (commit == json->end() || !commit->is_string())
        return std::nullopt;
    // A blank or non-string port_commit counts as no commit.
    const std::string_view trimmed = trim(commit->get_ref<const std::string&>());
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

std::optional<std::string> commit_of_git(const fs::path& root) {
    // --short gives the abbreviated hash; a failed command or blank output gives no commit.
    const auto out = platform::command_stdout(
        platform::Command(std::string(platform::programs().git),
                          {"-C", root.native(), "rev-parse", "--short", "HEAD"}));
    if (!out)
        return std::nullopt;
    const std::string_view trimmed = trim(*out);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

} // namespace

std::optional<std::string> sources_commit(const fs::path& script) {
    // Three levels up from the script: ROOT/vesperun1-lle/tools/rebuild.py gives ROOT.
    const fs::path root = script.parent_path().parent_path().parent_path();
    // Once the file is read, its answer stands even when it holds no commit; git is asked only
    // when the file cannot be read.
    if (auto text = read_file(root / "BUILD_INFO.json", kMaxBuildInfoBytes))
        return commit_of_build_info(*text);
    return commit_of_git(root);
}
