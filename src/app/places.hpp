#pragma once
// The folders a command may touch, found once where the command starts and
// handed down with it, so nothing below reads the environment by itself and a
// test passes folders in instead of moving HOME (settings/places.hpp finds
// them).
#include <filesystem>

struct Places {
    std::filesystem::path home;    ///< the user's home (a folder to keep)
    std::filesystem::path desktop; ///< the user's desktop
    std::filesystem::path data;  ///< the launcher's own files
    std::filesystem::path rpcs3; ///< RPCS3's configuration folder
    std::filesystem::path steam; ///< the Steam client's folder
};
