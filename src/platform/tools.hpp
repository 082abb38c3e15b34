#pragma once
// Where package-manager tools live on this host.
#include <string>
#include <utility>
#include <vector>

namespace platform {

/// Folders searched before the launcher's own PATH when running build tools.
std::vector<std::string> tool_dirs_first();
/// Folders searched after it.
std::vector<std::string> tool_dirs_last();
/// The PATH given to build tools: the package manager's folders, the
/// launcher's own PATH, then the system folders; each exact entry once.
std::string tool_path();
/// The environment the port's Python scripts (build, checks, triage) get:
/// `tool_path`, and no bytecode cache written beside the scripts. In a
/// packaged launcher they sit inside the signed application bundle, whose
/// seal a __pycache__ folder would break.
std::vector<std::pair<std::string, std::string>> script_env();

} // namespace platform
