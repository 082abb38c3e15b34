#pragma once
#include "settings/extra_env.hpp"
#include "settings/locations.hpp"

#include <cstdint>
#include <string>

/// The machine summary of a debug report: "label: value" lines, then the
/// environment given to the game; the home folder `home` written as "~".
std::string system_info(const InstallInfo& install, const EnvPairs& env, uint64_t time,
                        const std::filesystem::path& home);
