// Running out of space part way: with the backups or the save folder on a
// 64 KiB tmpfs, the operation fails with the path and the system's text, the
// old slot stays, and no partial backup or staging folder is left.
#include "save_fixtures.hpp"
#include "saves/backups.hpp"
#include "saves/transfer_zip.hpp"
#include "formats/zipfile.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <sys/mount.h>

using namespace testing_support;
using namespace save_fixtures;

namespace {

// A tiny tmpfs over a folder, unmounted with the scope. Needs root.
class TinyDisk {
  public:
    // The mount point must exist before mounting. A failed mount, for example without root, leaves
    // m_mounted false and the tests skip.
    explicit TinyDisk(const fs::path& folder) : m_folder(folder) {
        fs::create_directories(folder);
        m_mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    // If a plain unmount fails, MNT_DETACH detaches the tmpfs lazily, so the temporary folder can
    // still be removed.
    ~TinyDisk() {
        if (m_mounted && ::umount(m_folder.c_str()) != 0)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    // Copying is forbidden so that one mount is unmounted exactly once.
    TinyDisk(const TinyDisk&) = delete;
    TinyDisk& operator=(const TinyDisk&) = delete;
    bool mounted() const { return m_mounted; }

  private:
    fs::path m_folder;
    bool m_mounted = false;
};

// The errno text for ENOSPC, which the operations are expected to append after the failing path.
const std::string kFull = ": No space left on device";

// DATA alone is 100000 bytes, more than the 64 KiB tmpfs holds, so any copy of it onto the tmpfs
// runs out part way.
Files big_slot() {
    return {{"DATA", std::string(100000, 'n')}, {"STATE", "new"}};
}

// Unlike the crash tests' zip, slots sit at the top of the archive with no Saves/ prefix, and
// every entry has time 0.
void write_zip(const fs::path& path, const std::string& slot) {
    std::vector<zipfile::Entry> entries{{slot + "/PARAM.SFO", "TITLE=new\n", 0}};
    for (const auto& [name, data] : big_slot())
        entries.push_back({slot + "/" + name, data, 0});
    ASSERT_TRUE(zipfile::write(path, entries));
}

} // namespace

TEST(SavesDiskFull, BackupsFolderRunsOut) {
    TempDir temp;
    const Locations at = locations_in(temp.path());
    TinyDisk disk(at.backups);
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    port_slot(at.port_savedata() / kSlotA, "old", {{"DATA", "old"}});
    // Slot B has no PARAM.SFO; its large DATA is what overflows the tmpfs during the backup.
    write_files(at.port_savedata() / kSlotB, big_slot());
    const auto slots_before = snapshot(at.port_savedata());

    const auto backup =
        create_backup(at, Side::Port, kPortUser, std::nullopt, Trophies::Without, "manual", 1000);
    ASSERT_FALSE(backup);
    // The failing path is a hidden entry directly inside the backups folder, where the backup is
    // built before it is listed.
    EXPECT_TRUE(backup.error().starts_with(at.backups.string() + "/.")) << backup.error();
    EXPECT_TRUE(backup.error().ends_with(kFull)) << backup.error();

    // The zip import stages its files in the backups folder.
    write_zip(temp / "in.zip", kSlotA);
    const auto imported = import_zip(at, temp / "in.zip", 2000);
    ASSERT_FALSE(imported);
    EXPECT_TRUE(imported.error().ends_with(kFull)) << imported.error();

    // Neither failure leaves anything in the backups folder, and the live slots are byte for byte
    // unchanged.
    EXPECT_TRUE(fs::is_empty(at.backups));
    EXPECT_EQ(snapshot(at.port_savedata()), slots_before);
}

// The backup is made before the tmpfs is mounted, so it sits on the ordinary disk. Only the save
// folder, emptied and then mounted over, is tiny.
TEST(SavesDiskFull, SaveFolderRunsOut) {
    TempDir temp;
    const Locations at = locations_in(temp.path());
    write_files(at.port_savedata() / kSlotA, big_slot());
    const auto saved =
        create_backup(at, Side::Port, kPortUser, std::nullopt, Trophies::Without, "manual", 1000);
    ASSERT_TRUE(saved && *saved);
    fs::remove_all(at.port_savedata());
    TinyDisk disk(at.port_savedata());
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    port_slot(at.port_savedata() / kSlotA, "old", {{"DATA", "old"}});
    const auto old_slot = snapshot(at.port_savedata());
    write_zip(temp / "in.zip", kSlotA);

    const auto restored = restore_backup(at, (*saved)->id, std::nullopt, 2000);
    ASSERT_FALSE(restored);
    // Both restore and import stage the incoming slot in a hidden ".<slot>.incoming/" folder
    // beside the slots, and the error names a path inside it.
    const std::string incoming = (at.port_savedata() / ".").string() + kSlotA + ".incoming/";
    EXPECT_TRUE(restored.error().starts_with(incoming)) << restored.error();
    EXPECT_TRUE(restored.error().ends_with(kFull)) << restored.error();
    EXPECT_EQ(snapshot(at.port_savedata()), old_slot);

    const auto imported = import_zip(at, temp / "in.zip", 3000);
    ASSERT_FALSE(imported);
    EXPECT_TRUE(imported.error().starts_with(incoming)) << imported.error();
    EXPECT_TRUE(imported.error().ends_with(kFull)) << imported.error();
    EXPECT_EQ(snapshot(at.port_savedata()), old_slot);

    // The safety backups were made and are whole; the zip staging is gone.
    for (const auto& meta : list_backups(at)) {
        if (meta.reason != "manual") {
            EXPECT_EQ(read_text(at.backups / meta.id / "savedata" / kSlotA / "DATA"), "old");
        }
    }
    // One manual backup plus one safety backup each from the failed restore and the failed import
    // gives 3. The loop above checks that each safety backup holds the old DATA.
    EXPECT_EQ(list_backups(at).size(), 3u);
    // Hidden entries are staging folders; none may remain after the failures.
    for (const auto& entry : fs::directory_iterator(at.backups))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
}
