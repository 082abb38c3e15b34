#pragma once
#include <nlohmann/json.hpp>

/// JSON with members kept in the order they were written.
using Json = nlohmann::ordered_json;
