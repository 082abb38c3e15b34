/*
 * Reads and writes launcher.json in a data root. load_settings_strict reports the path and reason
 * for an oversized, non-UTF-8 or unparsable file, and gives defaults only when no file exists;
 * load_settings_file turns every failure into defaults. write_settings_file is the single writer.
 * save_settings_file moves an unreadable file aside before overwriting it, and
 * update_settings_file refuses to touch one.
 */
#include "settings/settings_file.hpp"

#include "app/files.hpp"
#include "app/keep_aside.hpp"
#include "app/text.hpp"

std::filesystem::path settings_path(const std::filesystem::path& root) {
    return root / "launcher.json";
}

Settings load_settings_file(const std::filesystem::path& root) {
    return load_settings_strict(root).value_or(default_settings());
}

Result<Settings> load_settings_strict(const std::filesystem::path& root) {
    const auto path = settings_path(root);
    std::error_code ec;
    // symlink_status counts a link whose target is gone as present, so the read reports it instead
    // of quietly returning defaults.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
        return default_settings();
    auto text = read_file(path, json_size_limit(JsonKind::Settings));
    if (!text)
        return fail(text.error());
    if (!valid_utf8(*text))
        return fail(path_text(path) + ": stream did not contain valid UTF-8");
    auto settings = parse_settings(*text);
    if (!settings)
        return fail(path_text(path) + ": " + settings.error());
    return settings;
}

Result<void> write_settings_file(const Settings& settings, const std::filesystem::path& root) {
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    if (ec)
        return fail(file_error(root, ec));
    const std::string text = settings_text(settings);
    // Never write a file the next start would refuse to read.
    if (text.size() > json_size_limit(JsonKind::Settings))
        return fail("the settings are too large to save (over " +
                    std::to_string(json_size_limit(JsonKind::Settings)) + " bytes)");
    return write_file_atomic(settings_path(root), root / "launcher.json.tmp", text);
}

Result<std::optional<std::filesystem::path>> save_settings_file(const Settings& settings,
                                                              const std::filesystem::path& root,
                                                              uint64_t now) {
    const auto path = settings_path(root);
    std::error_code ec;
    std::optional<std::filesystem::path> kept;
    // Only a file that exists and fails the strict read is kept aside; a readable one is simply
    // overwritten, and a failed keep_aside stops before anything is written.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec)) &&
        !load_settings_strict(root))
        kept = TRY(keep_aside(path, now));
    if (auto written = write_settings_file(settings, root); !written) {
        // Restores the kept file so a failed write does not lose it.
        if (kept)
            put_back(*kept, path);
        return fail(written.error());
    }
    return kept;
}

Result<void> update_settings_file(const std::filesystem::path& root,
                                  const std::function<void(Settings&)>& change) {
    // On a failed read, `change` never runs and the file stays untouched.
    Settings settings = TRY(load_settings_strict(root));
    change(settings);
    return write_settings_file(settings, root);
}
