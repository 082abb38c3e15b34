// The launcher's application entry on Linux sits at the name of the entry the
// package ships (ID.desktop in the user's applications folder): only an entry
// of its own is ever replaced or removed there.
#include "app/build_info.hpp"
#include "platform/finder_icon.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// The entry as the package ships it: no Icon line and no marker line, so the cases below use it
// for entries that only look like the app's own.
const std::string kPackageEntry = "[Desktop Entry]\nType=Application\nName=Vesperun recomp\n"
                                  "Comment=Builds and starts the Vesperun recomp\n"
                                  "Exec=vesperun1-launcher\nCategories=Game;\nTerminal=false\n";

// Each Home is a fresh temporary HOME, so no case sees another's entry; env is declared after dir,
// so HOME is restored before the folder is removed.
struct Home {
    TempDir dir;
    ScopedEnv env{"HOME", dir.path().string()};
    fs::path entry = dir / ".local/share/applications" / (std::string(app_id()) + ".desktop");
    fs::path icon = dir / "icon.png";
};

} // namespace

TEST(AppEntry, only_its_own_entry_is_replaced_or_removed) {
    {
        Home home;
        // An empty first argument with an icon path writes the entry, whose Icon line names that
        // path on a line of its own.
        ASSERT_TRUE(platform::set_finder_icon({}, home.icon));
        EXPECT_TRUE(platform::has_finder_icon({}));
        EXPECT_NE(read_text(home.entry).find("\nIcon=" + home.icon.string() + "\n"),
                  std::string::npos);
        ASSERT_TRUE(platform::set_finder_icon({}, home.dir / "other.png"));
        // Setting a second icon replaces the app's own entry, and nullopt removes it;
        // symlink_status makes a dangling link count as still there.
        ASSERT_TRUE(platform::set_finder_icon({}, std::nullopt));
        EXPECT_FALSE(fs::exists(fs::symlink_status(home.entry)));
        EXPECT_FALSE(platform::has_finder_icon({}));

        // An entry written before entries carried their marker is ours too.
        write_text(home.entry, "[Desktop Entry]\nType=Application\nName=Vesperun recomp\n"
                               "Comment=Builds and starts the Vesperun recomp\n"
                               "Exec=\"/opt/v/bin/vesperun1-launcher\"\nIcon=/d/app-icon.png\n"
                               "Categories=Game;\nTerminal=false\n");
        // An entry without the marker but matching the older text, with a quoted Exec and an Icon
        // line, is still counted as the app's.
        EXPECT_TRUE(platform::has_finder_icon({}));
        ASSERT_TRUE(platform::set_finder_icon({}, std::nullopt));
        EXPECT_FALSE(fs::exists(fs::symlink_status(home.entry)));
    }

    enum class Kind { File, Link, Folder };
    struct Case {
        const char* name;
        Kind kind;
        std::string text; // the file's, or the link target's
    };
    const std::vector<Case> cases = {
        {"the package's entry installed by hand", Kind::File, kPackageEntry},
        {"the user's own entry with an icon", Kind::File,
         kPackageEntry + "Icon=/home/u/mine.png\n"},
        {"a link to the package's entry", Kind::Link, kPackageEntry},
        {"a link to a file that looks like ours", Kind::Link,
         "[Desktop Entry]\nX-Vesperun-Id=" + std::string(app_id()) + ".menu\n"},
        {"a dangling link", Kind::Link, ""},
        {"an empty folder", Kind::Folder, ""},
    };
    // Every case starts in a new Home and leaves the same result: no icon reported, the set
    // refused with the name-taken message, and nothing changed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Home home;
        const fs::path target = home.dir / "elsewhere.desktop";
        fs::create_directories(home.entry.parent_path());
        if (c.kind == Kind::File)
            write_text(home.entry, c.text);
        if (c.kind == Kind::Folder)
            fs::create_directory(home.entry);
        if (c.kind == Kind::Link) {
            // With empty text the target is never written, which makes the dangling link.
            if (!c.text.empty())
                write_text(target, c.text);
            fs::create_symlink(target, home.entry);
        }
        // Checks by kind: the file's text, a real folder rather than a link to one, and a link
        // still aiming at the same target with the target's text unchanged.
        const auto check_untouched = [&] {
            if (c.kind == Kind::File)
                EXPECT_EQ(read_text(home.entry), c.text);
            if (c.kind == Kind::Folder)
                EXPECT_TRUE(fs::is_directory(fs::symlink_status(home.entry)));
            if (c.kind == Kind::Link) {
                EXPECT_EQ(fs::read_symlink(home.entry), target);
                EXPECT_EQ(fs::exists(target), !c.text.empty());
                if (!c.text.empty())
                    EXPECT_EQ(read_text(target), c.text);
            }
        };

        EXPECT_FALSE(platform::has_finder_icon({}));
        const auto set = platform::set_finder_icon({}, home.icon);
        ASSERT_FALSE(set);
        EXPECT_EQ(set.error(), home.entry.string() + ": something else already has that name");
        check_untouched();
        // Removing still reports success while leaving the foreign entry in place.
        EXPECT_TRUE(platform::set_finder_icon({}, std::nullopt));
        check_untouched();
    }
}
