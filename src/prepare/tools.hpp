#pragma once
#include <string>

/// The PATH given to build tools: the package manager's folders, the
/// launcher's own PATH, then the system folders; each exact entry once.
std::string tool_path();
