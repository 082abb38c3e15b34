/*
 * Builds the small macOS application bundles that reopen the launcher with --play. write_kind
 * clears an earlier bundle only when its Info.plist carries this kind's identifier. It then writes
 * the folders, the optional copied icon, Info.plist and an executable run script. The identifier
 * element written by info_plist is exactly what is_ours searches for, so the two must change
 * together. Text placed in XML or shell goes through xml_escape or sh_quote.
 */
#include "desktop/play_bundle.hpp"

#include "app/files.hpp"
#include "app/text.hpp"

#include <algorithm>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Our property lists are a few short lines; anything larger is not ours.
constexpr uint64_t kSmallFile = 64 * 1024;

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // Searching resumes after the inserted replacement, so a replacement that contains the
    // searched text is not replaced again: "a&b" becomes "a&amp;b", not "a&amp;amp;b".
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Indented by two spaces, with the value on its own line after the key.
std::string key_line(std::string_view key, std::string_view value) {
    return "  <key>" + std::string(key) + "</key>\n  " + std::string(value) + "\n";
}

std::string with_error(const fs::path& path, const std::error_code& ec) {
    return path_text(path) + ": " + ec.message();
}

Result<void> write_text_file(const fs::path& path, std::string_view text) {
    const auto written = write_file_atomic(path, fs::path(path.string() + ".tmp"), text);
    if (!written)
        return fail(written.error());
    return {};
}

Result<void> clear_old(const fs::path& bundle, std::string_view launcher_id, ShortcutKind kind) {
    std::error_code ec;
    const auto status = fs::symlink_status(bundle, ec);
    // symlink_status is used, so a link counts as something at that path even when its target is
    // missing.
    if (ec || !fs::exists(status))
        return {};
    if (!is_ours(bundle, launcher_id, kind))
        return fail(path_text(bundle) + ": something else already has that name");
    // The whole earlier bundle goes, so no stale file from it, such as an icon that is no longer
    // wanted, survives into the new one.
    fs::remove_all(bundle, ec);
    if (ec)
        return fail(with_error(bundle, ec));
    return {};
}

Result<void> make_folder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return fail(with_error(folder, ec));
    return {};
}

} // namespace

std::string xml_escape(std::string_view text) {
    std::string out(text);
    // "&" must be escaped first; done later, it would turn the "&" of "&lt;" and "&gt;" into
    // "&amp;lt;".
    replace_all(out, "&", "&amp;");
    replace_all(out, "<", "&lt;");
    replace_all(out, ">", "&gt;");
    return out;
}

std::string sh_quote(std::string_view text) {
    std::string inner(text);
    // Each quote closes the quoted string, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
    replace_all(inner, "'", "'\\''");
    return "'" + inner + "'";
}

std::string shortcut_id(std::string_view launcher_id, ShortcutKind kind) {
    // Any kind other than Play gets ".steam"; for example, id "x.y" gives "x.y.play" for the Play
    // kind.
    return std::string(launcher_id) + (kind == ShortcutKind::Play ? ".play" : ".steam");
}

std::string info_plist(std::string_view launcher_id, ShortcutKind kind, bool has_icon) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n<dict>\n";
    out += key_line("CFBundleExecutable", "<string>play</string>");
    out += key_line("CFBundleIdentifier",
                    "<string>" + xml_escape(shortcut_id(launcher_id, kind)) + "</string>");
    out += key_line("CFBundleName", "<string>Play Vesperun</string>");
    out += key_line("CFBundlePackageType", "<string>APPL</string>");
    out += key_line("CFBundleInfoDictionaryVersion", "<string>6.0</string>");
    out += key_line("CFBundleShortVersionString", "<string>1.0</string>");
    // The key names AppIcon, the file that write_kind copies to Contents/Resources/AppIcon.icns.
    if (has_icon)
        out += key_line("CFBundleIconFile", "<string>AppIcon</string>");
    // LSUIElement keeps the small bundle itself out of the Dock; it only hands over to the
    // launcher.
    out += key_line("LSUIElement", "<true/>");
    return out + "</dict>\n</plist>\n";
}

std::string run_script(std::string_view launcher_id, ShortcutKind kind) {
    const std::string id = sh_quote(launcher_id);
    // open -b starts the application with the launcher's bundle identifier and passes everything
    // after --args to it. The Steam kind below adds -W, so open waits until the launcher quits.
    if (kind == ShortcutKind::Play)
        return "#!/bin/sh\n"
               "# Made by the Vesperun recomp launcher (Home > Status > Play shortcut).\n"
               "# Opens the launcher, which starts the game with your saved settings.\n"
               "# If the launcher is already open it only comes to the front.\n"
               "exec /usr/bin/open -b " +
               id + " --args --play\n";
    return "#!/bin/sh\n"
           "# Made by the Vesperun recomp launcher (Home > Status > Add to Steam).\n"
           "# Steam runs this: it opens the launcher, which starts the game with your\n"
           "# saved settings and closes when the game ends; this waits for that, so\n"
           "# Steam sees the game running as long as it is.\n"
           "exec /usr/bin/open -W -b " +
           id + " --args --play --exit-with-game\n";
}

std::optional<fs::path> bundle_icns(const fs::path& launcher_bundle) {
    const fs::path resources = launcher_bundle / "Contents/Resources";
    // icon.icns wins. Otherwise the smallest .icns path is taken, so the choice does not depend on
    // directory order.
    if (is_file(resources / "icon.icns"))
        return resources / "icon.icns";
    std::error_code ec;
    std::vector<fs::path> found;
    // A missing or unreadable Resources folder sets ec, which ends the loop with nothing found.
    for (fs::directory_iterator it(resources, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".icns" && is_file(it->path()))
            found.push_back(it->path());
    }
    if (found.empty())
        return std::nullopt;
    return *std::min_element(found.begin(), found.end());
}

bool is_ours(const fs::path& bundle, std::string_view launcher_id, ShortcutKind kind) {
    const auto plist = read_file(bundle / "Contents/Info.plist", kSmallFile);
    if (!plist)
        return false;
    // The surrounding tags make the match exact, so an identifier that merely contains this one,
    // as "ax.play" contains "x.play", does not count.
    const std::string marker =
        "<string>" + xml_escape(shortcut_id(launcher_id, kind)) + "</string>";
    return plist->find(marker) != std::string::npos;
}

Result<fs::path> write_kind(const fs::path& folder, std::string_view launcher_id,
                            const std::optional<fs::path>& icon, ShortcutKind kind) {
    const fs::path bundle = folder / kPlayBundleName;
    // Refuses before anything is written when the name is taken by something not ours, so a
    // foreign folder is never written into.
    TRY(clear_old(bundle, launcher_id, kind));
    TRY(make_folder(bundle / "Contents/MacOS"));
    if (icon) {
        TRY(make_folder(bundle / "Contents/Resources"));
        std::error_code ec;
        fs::copy_file(*icon, bundle / "Contents/Resources/AppIcon.icns",
                      fs::copy_options::overwrite_existing, ec);
        if (ec)
            return fail(with_error(*icon, ec));
    }
    TRY(write_text_file(bundle / "Contents/Info.plist",
                        info_plist(launcher_id, kind, icon.has_value())));
    const fs::path script = bundle / "Contents/MacOS/play";
    TRY(write_text_file(script, run_script(launcher_id, kind)));
    std::error_code ec;
    // The script is the bundle's CFBundleExecutable, so it must be executable to run.
    fs::permissions(script, fs::perms(0755), ec);
    if (ec)
        return fail(ec.message());
    return bundle;
}

bool requested(std::span<const std::string> args) {
    // The first argument is the program's own and is skipped. Only an exact "--play" counts, so
    // "--play=1" would not.
    return args.size() > 1 && std::find(args.begin() + 1, args.end(), "--play") != args.end();
}
