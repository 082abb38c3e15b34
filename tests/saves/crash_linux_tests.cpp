// Save operations killed part way: a child runs the operation and dies by
// SIGKILL just before its N-th change to the file system, for every N until
// the operation completes. After each kill, every watched slot must be the
// complete old one or the complete new one, every listed backup must be
// whole, and running the operation again must finish the job.
#include "formats/zipfile.hpp"
#include "save_fixtures.hpp"
#include "saves/backups.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <iostream>
#include <set>
#include <sys/stat.h>

using namespace testing_support;
using namespace save_fixtures;

namespace {

// RPCS3 user folder shared by both RPCS3 scenarios, once as the target user and once as the source
// user; it is the eight-digit form that valid_rpcs3_user accepts in the slot tests.
constexpr const char* kUser = "00000001";

// One operation under test. Setup builds the starting state below a base folder, and args and
// watched are computed from a base as well. The same scenario can then name matching paths in the
// pristine model copy and in the work copy that is run and killed. Operation is the command name
// given to the crash child.
struct Scenario {
    std::string name;
    std::function<void(const Locations&, const fs::path& files)> setup;
    std::string operation;
    std::function<std::vector<std::string>(const fs::path& files)> args;
    std::function<std::vector<fs::path>(const Locations&, const fs::path& files)> watched;
};

// Differs from new_slot in every shared file, DATA is 1000 bytes against 3000, and it lacks
// SUB/more and BIG. A half-copied slot therefore matches neither state: it would show a wrong
// size, a missing file or an extra file.
Files old_slot() {
    return {{"DATA", std::string(1000, 'o')}, {"STATE", "old state"}, {"SUB/extra", "old extra"}};
}

Files new_slot() {
    return {{"DATA", std::string(3000, 'n')},
            {"STATE", "new state"},
            {"SUB/extra", "new extra"},
            {"SUB/more", "added"},
            // Several writes of the copy buffer, so kills land inside a file.
            {"BIG", std::string(150000, 'b')}};
}

// The template is copied with its modification times, so every run of an
// operation produces the same bytes.
void copy_fixture(const fs::path& from, const fs::path& to) {
    // Clearing the target first means files left by an earlier, killed run cannot survive into the
    // next one; every run starts from exactly the template.
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive);
    // Only regular files get their times set back from the template; directory times are left as
    // the copy made them.
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        if (entry.is_regular_file())
            fs::last_write_time(to / fs::relative(entry.path(), from), entry.last_write_time());
    }
}

// The child's arguments are, in order: the kill limit, the operation name, the three location
// roots, then the scenario's own arguments. crash_everywhere passes -1 for runs that must finish
// with exit code 0.
CrashRun run_child(const fs::path& base, long limit, const Scenario& scenario) {
    const Locations at = locations_in(base);
    std::vector<std::string> args = {std::to_string(limit), scenario.operation, at.port.string(),
                                     at.rpcs3_home.string(), at.backups.string()};
    // Scenario arguments are resolved against this base's files folder, so a zip path points into
    // the copy being run rather than into the model.
    for (auto& arg : scenario.args(base / "files"))
        args.push_back(std::move(arg));
    return run_crash_child(VESPERUN_CRASH_CHILD, args);
}

using States = std::map<std::string, std::vector<std::optional<Files>>>;

// Sums the sizes of regular files at any depth so the total can be compared with backup.json's
// size. Only the backup.json at the top of the folder is left out; a file of that name deeper down
// is counted.
uint64_t bytes_without_meta(const fs::path& folder) {
    uint64_t size = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path() != folder / "backup.json")
            size += entry.file_size();
    }
    return size;
}

// Every backup the launcher lists holds exactly what its backup.json says,
// and each slot in it is one whole state of that slot.
void expect_whole_backups(const Locations& at, const States& states, const std::string& where) {
    // Every listed backup must report its own byte count. Each slot it names must match one of
    // that slot's allowed states. Where a slot was absent before the operation, nullopt is one of
    // those states, so a missing copy of it also passes.
    for (const auto& meta : list_backups(at)) {
        const fs::path folder = at.backups / meta.id;
        EXPECT_EQ(bytes_without_meta(folder), meta.size) << where << " " << meta.id;
        for (const auto& slot : meta.slots) {
            const auto found = states.find(slot);
            // A slot name the scenario does not watch has no allowed states; the ASSERT ends only
            // this helper, not the test.
            ASSERT_NE(found, states.end()) << where << " " << slot;
            const auto copy = snapshot(folder / "savedata" / slot);
            EXPECT_NE(std::ranges::find(found->second, copy), found->second.end())
                << where << ": backup " << meta.id << " holds a broken copy of " << slot;
        }
    }
}

// No backup shares a file with a live save, which the game writes in place.
void expect_nothing_shared(const Locations& at, const std::string& where) {
    // Files are compared by device and inode. A backup file that is a hard link to a live save has
    // the same pair and is caught, even though its path differs.
    std::set<std::pair<dev_t, ino_t>> live;
    const auto each_file = [](const fs::path& folder, const auto& use) {
        // Scenarios that never create an RPCS3 or backups folder would otherwise make the
        // directory iterator throw. lstat does not follow symlinks, so a symlink is never counted
        // as a regular file.
        if (!fs::exists(folder))
            return;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            struct stat st {};
            if (::lstat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
                use(entry.path(), std::pair{st.st_dev, st.st_ino});
        }
    };
    // Both the port folder and the RPCS3 home count as live saves.
    for (const auto& folder : {at.port, at.rpcs3_home})
        each_file(folder, [&](const fs::path&, auto inode) { live.insert(inode); });
    each_file(at.backups, [&](const fs::path& path, auto inode) {
        EXPECT_FALSE(live.contains(inode)) << where << ": " << path << " is a live save's file";
    });
}

// Runs the scenario with a kill before every change it makes; gives the
// number of kill points tried.
int crash_everywhere(const Scenario& scenario) {
    // The model holds the untouched starting state and is never run. The work folder is reset from
    // it before every run.
    TempDir temp;
    const fs::path model = temp / "model", work = temp / "work";
    scenario.setup(locations_in(model), model / "files");
    const auto watched_in = [&](const fs::path& base) {
        return scenario.watched(locations_in(base), base / "files");
    };

    // One uninterrupted run on a fresh copy gives the new state of each watched path.
    copy_fixture(model, work);
    EXPECT_EQ(run_child(work, -1, scenario).code, 0) << scenario.name;
    States states;
    const auto before = watched_in(model), after = watched_in(work);
    // before and after are the same watched list built against two bases, so index i names the
    // same path in each. The EXPECT_NE makes sure the operation really changes every watched path;
    // otherwise the old-or-new check would accept anything.
    for (size_t i = 0; i < before.size(); ++i) {
        const auto old_state = snapshot(before[i]), new_state = snapshot(after[i]);
        EXPECT_NE(old_state, new_state) << scenario.name << ": " << before[i];
        // States are keyed by file name alone, so watched paths must have distinct final names.
        // For example, the restore scenario's two slot folders map to separate entries, and
        // backups look up slots by the same names.
        states[before[i].filename().string()] = {old_state, new_state};
    }

    int kills = 0;
    // Limit counts up from 0. The first run that is not killed reached the end before change
    // number limit, which ends the loop; kills is then the number of limits that did cut the run
    // short.
    for (long limit = 0;; ++limit) {
        copy_fixture(model, work);
        const CrashRun outcome = run_child(work, limit, scenario);
        if (!outcome.killed) {
            EXPECT_EQ(outcome.code, 0) << scenario.name << " at " << limit;
            break;
        }
        ++kills;
        const std::string where = scenario.name + " killed before change " + std::to_string(limit);
        for (const auto& path : watched_in(work)) {
            // operator[] yields an empty list for an unknown name, and the find below then fails
            // for that path.
            const auto& allowed = states[path.filename().string()];
            EXPECT_NE(std::ranges::find(allowed, snapshot(path)), allowed.end())
                << where << ": " << path << " is neither the old nor the new one";
        }
        expect_whole_backups(locations_in(work), states, where);
        expect_nothing_shared(locations_in(work), where);
        // What a kill leaves behind does not stand in the way of the next run.
        EXPECT_EQ(run_child(work, -1, scenario).code, 0) << where;
        const auto done = watched_in(work);
        for (size_t i = 0; i < done.size(); ++i)
            EXPECT_EQ(snapshot(done[i]), states[done[i].filename().string()][1]) << where;
        // HasFailure covers the whole test, not just this scenario. After any failure, this
        // scenario stops here, and each later scenario stops after its first kill point.
        if (testing::Test::HasFailure())
            break;
    }
    return kills;
}

// The scenario list is built once, on the first call, and kept for the rest of the run.
const std::vector<Scenario>& scenarios() {
    static const std::vector<Scenario> all = {
        {"restore",
         [](const Locations& at, const fs::path&) {
             // The first backup captures the new state: slot A with a PARAM.PFD listing DATA, slot
             // B, and the new trophies. The savedata folder is then wiped and refilled with only
             // the old slot A, so slot B's old state is "absent".
             port_slot(at.port_savedata() / kSlotA, "New", new_slot(), {"DATA"});
             port_slot(at.port_savedata() / kSlotB, "Other", new_slot());
             write_files(at.port_trophies(), {{"TROP.DAT", "new trophies"}});
             const auto made = create_backup(at, Side::Port, kUser, std::nullopt, Trophies::With,
                                             "manual", 1600000000);
             // Requires both that the call succeeds and that it yields a backup. The later
             // create_backup call is checked only for success.
             ASSERT_TRUE(made && *made);
             fs::remove_all(at.port_savedata());
             port_slot(at.port_savedata() / kSlotA, "Old", old_slot(), {"STATE"});
             write_files(at.port_trophies(), {{"TROP.DAT", "old trophies"}});
             // The safety backup finds the old slot's files in here and
             // shares them instead of storing them again.
             ASSERT_TRUE(create_backup(at, Side::Port, kUser, std::nullopt, Trophies::With,
                                       "manual", 1500000000));
         },
         "restore",
         [](const fs::path&) { return std::vector<std::string>{"20200913-122640-port-manual"}; },
         [](const Locations& at, const fs::path&) {
             // Both slot folders and the trophies folder are watched, so a kill may leave each of
             // them only whole, old or new.
             return std::vector{at.port_savedata() / kSlotA, at.port_savedata() / kSlotB,
                                at.port_trophies()};
         }},
        {"zip import",
         [](const Locations& at, const fs::path& files) {
             // Only slot A exists beforehand. The zip carries both slots with the new files plus a
             // text PARAM.SFO and a PARAM.PFD list, all stamped with one fixed time. Slot B
             // therefore goes from absent to whole.
             port_slot(at.port_savedata() / kSlotA, "Old", old_slot(), {"STATE"});
             std::vector<zipfile::Entry> entries;
             for (const char* slot : {kSlotA, kSlotB}) {
                 for (const auto& [name, data] : new_slot())
                     entries.push_back(
                         {std::string("Saves/") + slot + "/" + name, data, 1650000000});
                 entries.push_back(
                     {std::string("Saves/") + slot + "/PARAM.SFO", "TITLE=New\n", 1650000000});
                 entries.push_back(
                     {std::string("Saves/") + slot + "/PARAM.PFD", "DATA\nBIG\n", 1650000000});
             }
             fs::create_directories(files);
             ASSERT_TRUE(zipfile::write(files / "in.zip", entries));
         },
         "import-zip",
         [](const fs::path& files) { return std::vector{(files / "in.zip").string()}; },
         [](const Locations& at, const fs::path&) {
             return std::vector{at.port_savedata() / kSlotA, at.port_savedata() / kSlotB};
         }},
        {"export to RPCS3",
         [](const Locations& at, const fs::path&) {
             // The port slot is the new state and the RPCS3 slot is the old one; its binary
             // PARAM.SFO marks DATA with 1.
             port_slot(at.port_savedata() / kSlotA, "New", new_slot(), {"DATA"});
             rpcs3_slot(at.rpcs3_savedata(kUser) / kSlotA, "Old", old_slot(), {{"DATA", 1}});
         },
         "export-rpcs3",
         [](const fs::path&) {
             // export-rpcs3 takes the slot first and then the user; import-rpcs3 below takes them
             // the other way round.
             return std::vector<std::string>{kSlotA, kUser};
         },
         [](const Locations& at, const fs::path&) {
             return std::vector{at.rpcs3_savedata(kUser) / kSlotA};
         }},
        {"import from RPCS3",
         [](const Locations& at, const fs::path&) {
             // The source marks DATA with 1 and BIG with 0 in its binary PARAM.SFO.
             rpcs3_slot(at.rpcs3_savedata(kUser) / kSlotA, "New", new_slot(),
                        {{"DATA", 1}, {"BIG", 0}});
             port_slot(at.port_savedata() / kSlotA, "Old", old_slot(), {"STATE"});
         },
         "import-rpcs3",
         [](const fs::path&) {
             return std::vector<std::string>{kUser, kSlotA};
         },
         [](const Locations& at, const fs::path&) {
             return std::vector{at.port_savedata() / kSlotA};
         }},
        {"zip export",
         [](const Locations& at, const fs::path& files) {
             // The zip does not exist before the operation, so its old state is nullopt. A kill
             // must leave either no out.zip or the complete one.
             port_slot(at.port_savedata() / kSlotA, "New", new_slot(), {"DATA"});
             port_slot(at.port_savedata() / kSlotB, "Other", old_slot());
             fs::create_directories(files);
         },
         "export-zip",
         [](const fs::path& files) { return std::vector{(files / "out.zip").string()}; },
         [](const Locations&, const fs::path& files) { return std::vector{files / "out.zip"}; }},
    };
    return all;
}

} // namespace

// Each scenario must offer more than three kill points, so each operation makes at least four file
// system changes. The counts are printed per scenario and in total.
TEST(SavesCrash, EveryKillLeavesWholeSlotsAndBackups) {
    int total = 0;
    for (const auto& scenario : scenarios()) {
        const int kills = crash_everywhere(scenario);
        EXPECT_GT(kills, 3) << scenario.name;
        std::cout << "[ crash    ] " << scenario.name << ": " << kills << " kill points\n";
        total += kills;
    }
    std::cout << "[ crash    ] " << total << " kill points in all\n";
}
