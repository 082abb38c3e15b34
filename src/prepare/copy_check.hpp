#pragma once
// Is the folder the user named the PlayStation Store release of the game?
#include "app/result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct GameCopy {
    std::filesystem::path dir;          ///< the folder that holds PARAM.SFO
    std::optional<std::string> version; ///< APP_VER, else VERSION
};

/// Accepts the copy or gives one sentence saying what is wrong. Only reads.
Result<GameCopy> check_copy(const std::filesystem::path& folder);
/// The refusal for a copy whose title ID is not the accepted one.
std::string wrong_copy(std::string_view title);
/// The title ID's key: ASCII letters and digits only, upper case.
std::string id_key(std::string_view title);
/// Makes the copy the only game folder of the settings in data root `data`.
Result<void> remember_copy(const std::filesystem::path& dir, const std::filesystem::path& data);
