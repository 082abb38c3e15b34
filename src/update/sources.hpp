#pragma once
// The commit of the port sources the launcher carries.
#include <filesystem>
#include <optional>
#include <string>

/// For the build script at `script` (port root/vesperun1-lle/tools/rebuild.py):
/// `port_commit` of BUILD_INFO.json in the port root when that file can be
/// read, else what `git rev-parse --short HEAD` says of the port root; none
/// when neither gives a commit.
std::optional<std::string> sources_commit(const std::filesystem::path& script);
