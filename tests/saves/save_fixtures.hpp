#pragma once
// Small save folders in both layouts, and snapshots of what lies on disk.
#include "formats/psf.hpp"
#include "saves/slots.hpp"
#include "support/support.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace save_fixtures {

using testing_support::binary_sfo;

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

inline constexpr const char* kSlotA = "NPQR47213-SLOT1";
inline constexpr const char* kSlotB = "NPQR47213-SLOT2";

/// Locations under one folder, laid out as on a real machine.
inline Locations locations_in(const fs::path& base) {
    return {base / "gamedata", base / "rpcs3/dev_hdd0/home", base / "save-backups"};
}

inline void write_files(const fs::path& folder, const Files& files) {
    fs::create_directories(folder);
    for (const auto& [name, data] : files)
        testing_support::write_text(folder / name, data);
}

/// A port slot: text PARAM.SFO, the files, and a PARAM.PFD list when given.
inline void port_slot(const fs::path& folder, const std::string& title, const Files& files,
                      const std::vector<std::string>& pfd = {}) {
    write_files(folder, files);
    testing_support::write_text(folder / "PARAM.SFO", "TITLE=" + title +
                                                          "\nSUB_TITLE=Chapter\nDETAIL=one\ntwo\n"
                                                          "ATTRIBUTE=0\nLIST_PARAM=\n");
    if (pfd.empty())
        return;
    std::string list;
    for (const auto& name : pfd)
        list += name + "\n";
    testing_support::write_text(folder / "PARAM.PFD", list);
}

/// RPCS3's own PARAM.PFD: binary, not a list.
inline const std::string kRpcs3Pfd("\x00\x00\x00\x00\x00\x00\x00\x04\xff\xfe\x80", 11);

/// An RPCS3 slot: binary PARAM.SFO, RPCS3's PARAM.PFD and the files.
inline void rpcs3_slot(const fs::path& folder, const std::string& title, const Files& files,
                       const std::vector<std::pair<std::string, uint32_t>>& starred = {}) {
    write_files(folder, files);
    testing_support::write_text(folder / "PARAM.SFO",
                                binary_sfo({{"TITLE", title}, {"SUB_TITLE", "Chapter"}}, starred));
    testing_support::write_text(folder / "PARAM.PFD", kRpcs3Pfd);
}

/// What lies at a path: every regular file below a folder by relative name, a
/// file's bytes under "", or nothing when the path is missing.
inline std::optional<Files> snapshot(const fs::path& path) {
    if (fs::is_regular_file(path))
        return Files{{"", testing_support::read_text(path)}};
    if (!fs::is_directory(path))
        return std::nullopt;
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator(path)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), path).string()] = testing_support::read_text(entry);
    }
    return files;
}

} // namespace save_fixtures
