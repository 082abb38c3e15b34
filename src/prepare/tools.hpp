#pragma once
#include "platform/tools.hpp"

/// The PATH given to build tools (see platform::tool_path).
inline std::string tool_path() {
    return platform::tool_path();
}
