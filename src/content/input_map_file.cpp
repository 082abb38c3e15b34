/*
 * Reads and writes input.toml in the data root through the input_map parser and renderer. Reads go
 * through read_parsed, which treats a file that can't be read or isn't UTF-8 as absent.
 * save_input_map merges the new bindings into the existing contents so that other sections
 * survive. It moves an unreadable file aside before writing and writes atomically through a
 * temporary file, putting the old file back if the write fails. The JSON functions convert
 * bindings to and from the Controls page's form.
 */
#include "content/input_map_file.hpp"

#include "app/files.hpp"
#include "app/keep_aside.hpp"
#include "app/text.hpp"

#include <system_error>

namespace input_map_file {

using input_map::InputFile;
using input_map::parse;
using input_map::render;
using input_map::validate;
using input_map::Map;

namespace {

// The game reads at most this much of the file; a larger one counts as unreadable.
constexpr uint64_t kMaxFileBytes = 1u << 20;

// The file as parsed, when it can be read as UTF-8 text.
std::optional<InputFile> read_parsed(const std::filesystem::path& file) {
    auto text = read_file(file, kMaxFileBytes);
    // A missing file and invalid UTF-8 both give nullopt, so callers treat them alike.
    if (!text || !valid_utf8(*text))
        return std::nullopt;
    return parse(*text);
}

Json map_json(const Map& map) {
    Json object = Json::object();
    for (const auto& [control, inputs] : map)
        object[control] = inputs;
    return object;
}

Result<Map> map_from_json(const Json& value, std::string_view name) {
    Map map;
    // A null value, which bindings_from_json passes for a missing member, is read as an empty map.
    if (value.is_null())
        return map;
    const std::string wrong = std::string(name) + ": expected an object of lists of texts";
    if (!value.is_object())
        return fail(wrong);
    // The first member of the wrong shape rejects the whole map, so no partial map is returned.
    for (const auto& [control, inputs] : value.items()) {
        if (!inputs.is_array())
            return fail(wrong);
        std::vector<std::string> names;
        for (const auto& input : inputs) {
            if (!input.is_string())
                return fail(wrong);
            names.push_back(input.get<std::string>());
        }
        map[control] = std::move(names);
    }
    return map;
}

} // namespace

std::filesystem::path file_in(const std::filesystem::path& data_root) {
    return data_root / "input.toml";
}

InputMapView get_input_map(const std::filesystem::path& data_root) {
    const auto file = file_in(data_root);
    InputMapView view{path_text(file), false, {}};
    if (auto parsed = read_parsed(file)) {
        view.exists = true;
        view.bindings = {std::move(parsed->keyboard), std::move(parsed->mouse_buttons),
                         std::move(parsed->controller)};
    }
    return view;
}

Result<InputMapSaved> save_input_map(const std::filesystem::path& data_root,
                                     const Bindings& bindings, uint64_t now) {
    // Validation comes first, so invalid bindings never reach the disk.
    if (auto error = validate(bindings))
        return fail(*error);
    const auto file = file_in(data_root);
    InputMapSaved saved{path_text(file), std::nullopt};
    auto parsed = read_parsed(file);
    const bool unreadable = !parsed;
    // An unreadable file contributes no other sections; for a readable one, everything except the
    // three maps assigned below is kept.
    InputFile contents = std::move(parsed).value_or(InputFile{});
    contents.keyboard = bindings.keyboard;
    contents.mouse_buttons = bindings.mouseButtons;
    contents.controller = bindings.controller;

    std::error_code error;
    // The data root may not exist yet on a first save, and the temporary file goes inside it.
    std::filesystem::create_directories(data_root, error);
    if (error)
        return fail(file_error(data_root, error));
    const std::string text = render(contents);
    // A file the game and this reader would take for unreadable is never written.
    if (text.size() > kMaxFileBytes)
        return fail(path_text(file) + ": with these bindings it would be larger than " +
                    std::to_string(kMaxFileBytes) + " bytes, more than the game reads");
    // A file that cannot be read keeps its other sections only if it is kept.
    std::error_code exists_error;
    // symlink_status makes a dangling link count as present; an error from it counts as no file,
    // so nothing is kept aside.
    if (unreadable && std::filesystem::exists(std::filesystem::symlink_status(file, exists_error)))
        saved.kept = TRY(keep_aside(file, now));
    if (auto written = write_file_atomic(file, data_root / "input.toml.tmp", text,
                                         Durability::Flushed);
        !written) {
        // After a failed write the kept file is put back, leaving the old file where it was.
        if (saved.kept)
            put_back(*saved.kept, file);
        return fail(written.error());
    }
    return saved;
}

FileInfo file_info(const std::filesystem::path& data_root) {
    const auto file = file_in(data_root);
    const auto parsed = read_parsed(file);
    if (!parsed)
        return {};
    return {path_text(file), parsed->mouse};
}

Json to_json(const Bindings& bindings) {
    return Json{{"keyboard", map_json(bindings.keyboard)},
                {"mouseButtons", map_json(bindings.mouseButtons)},
                {"controller", map_json(bindings.controller)}};
}

Json to_json(const InputMapView& view) {
    return Json{{"path", view.path}, {"exists", view.exists}, {"bindings", to_json(view.bindings)}};
}

Result<Bindings> bindings_from_json(const Json& value) {
    if (!value.is_object())
        return fail("expected an object with keyboard, mouseButtons and controller");
    const auto member = [&](const char* name) {
        // A missing member becomes a null Json, which map_from_json reads as an empty map.
        return value.contains(name) ? value[name] : Json();
    };
    return Bindings{TRY(map_from_json(member("keyboard"), "keyboard")),
                    TRY(map_from_json(member("mouseButtons"), "mouseButtons")),
                    TRY(map_from_json(member("controller"), "controller"))};
}

} // namespace input_map_file
