#pragma once
// The input map file in the data root: read for the Controls page, written
// back with the page's bindings, and described to the launch environment.
#include "app/json.hpp"
#include "app/result.hpp"
#include "formats/input_map.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace input_map_file {

using input_map::Bindings;

/// data_root/input.toml.
std::filesystem::path file_in(const std::filesystem::path& data_root);

/// What the Controls page gets.
struct InputMapView {
    std::string path;
    bool exists = false; ///< the file was read (as UTF-8 text)
    Bindings bindings;
};

/// The file's maps, or `exists` false and empty maps when it can't be read.
InputMapView get_input_map(const std::filesystem::path& data_root);

/// Where the bindings were saved, and where an unreadable file that was
/// there before was kept.
struct InputMapSaved {
    std::string path;
    std::optional<std::filesystem::path> kept;
};

/// Validates the bindings and writes them into the file, keeping its other
/// sections; the old file stays whole until the new one replaces it. A file
/// that cannot be read is kept aside first (`keep_aside`, at time `now`).
Result<InputMapSaved> save_input_map(const std::filesystem::path& data_root,
                                     const Bindings& bindings, uint64_t now);

/// The file's path and its [mouse] flag when it can be read.
struct FileInfo {
    std::optional<std::string> path;
    bool mouse = false;
};
FileInfo file_info(const std::filesystem::path& data_root);

Json to_json(const Bindings& bindings);
Json to_json(const InputMapView& view);
/// Missing maps are empty; a map must be an object of lists of texts.
Result<Bindings> bindings_from_json(const Json& value);

} // namespace input_map_file
