// Adding and removing killed part way: a child does the work and dies by
// SIGKILL just before its N-th change to the file system, for every N until
// it completes. After each kill every account's list is the whole old file or
// the whole new one, its backup is a whole earlier list, and running the work
// again finishes the job.
#include "steam/art_record.hpp"
#include "steam/shortcuts.hpp"
#include "steam_fixtures.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <csignal>

using namespace testing_support;
using namespace steam_fixtures;

namespace {

constexpr const char* kExe = "/data/vesperun1-recomp/steam/play-vesperun";

// Two accounts: one list written by another tool, one that has none yet.
void accounts(const fs::path& steam) {
    write_text(steam / "userdata/111/config/shortcuts.vdf",
               list_file(foreign("0", "a") + foreign("1", "b")));
    fs::create_directories(steam / "userdata/222/config");
}

CrashRun run_child(long limit, const std::string& operation, const fs::path& steam) {
    return run_crash_child(VESPERUN_STEAM_CRASH_CHILD,
                           {std::to_string(limit), operation, steam.string(), kExe});
}

struct Lists {
    std::optional<std::string> list, backup;
};

std::map<std::string, Lists> lists_of(const fs::path& steam) {
    std::map<std::string, Lists> out;
    for (const char* id : {"111", "222"}) {
        const fs::path config = steam / "userdata" / id / "config";
        out[id] = {text_if_present(config / "shortcuts.vdf"),
                   text_if_present(config / "shortcuts.vdf.vesperun1-backup")};
    }
    return out;
}

// The pictures and records left in the accounts' artwork folders (a
// temporary file a kill left behind goes at a later write, once it is old).
std::vector<fs::path> grid_files(const fs::path& steam) {
    std::vector<fs::path> out;
    for (const char* id : {"111", "222"}) {
        const fs::path grid = steam / "userdata" / id / "config/grid";
        if (!fs::exists(grid))
            continue;
        for (const auto& e : fs::directory_iterator(grid)) {
            const fs::path name = e.path().filename();
            if (name.extension() == ".png" || name == steam::kArtRecordName)
                out.push_back(e.path());
        }
    }
    return out;
}

using Allowed = std::vector<std::optional<std::string>>;
/// Per account: what its list may be (the finished one last) and what its backup may be.
using MayBe = std::map<std::string, std::pair<Allowed, Allowed>>;

bool one_of(const std::optional<std::string>& value, const Allowed& allowed) {
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// A fresh copy of `from` at `steam`; the place stays the same, so the grid
// paths inside the lists do too.
void reset(const fs::path& steam, const fs::path& from) {
    fs::remove_all(steam);
    fs::copy(from, steam, fs::copy_options::recursive);
}

// Runs the operation killed at every point in turn, each time on a fresh copy
// of `from`; gives the number of points it took to finish.
long every_kill_point(const fs::path& steam, const fs::path& from, const std::string& operation,
                      const MayBe& may_be) {
    for (long limit = 0; limit < 5000; ++limit) {
        reset(steam, from);
        const CrashRun run = run_child(limit, operation, steam);
        for (const auto& [id, files] : lists_of(steam)) {
            const auto& [lists, backups] = may_be.at(id);
            EXPECT_TRUE(one_of(files.list, lists))
                << operation << " killed at " << limit << ", " << id;
            EXPECT_TRUE(one_of(files.backup, backups))
                << operation << " killed at " << limit << ", " << id;
        }
        if (!run.killed) {
            EXPECT_EQ(run.code, 0) << operation;
            return limit;
        }
        EXPECT_EQ(run_child(-1, operation, steam).code, 0) << operation << " after " << limit;
        for (const auto& [id, files] : lists_of(steam))
            EXPECT_EQ(files.list, may_be.at(id).first.back()) << operation << " redone, " << id;
        // Every artwork file written on the way is still provably ours: a
        // whole Remove takes all of them away.
        EXPECT_EQ(run_child(-1, "remove", steam).code, 0) << operation << " after " << limit;
        EXPECT_EQ(grid_files(steam), std::vector<fs::path>{})
            << operation << " killed at " << limit;
    }
    ADD_FAILURE() << operation << " never finished";
    return 0;
}

} // namespace

TEST(SteamCrash, killed_add_or_remove_leaves_whole_lists_and_backups) {
    TempDir work;
    const fs::path steam = work / "steam", before = work / "before", added = work / "added";
    accounts(before);
    const std::string old_list = read_text(before / "userdata/111/config/shortcuts.vdf");

    // The finished states, made where every run works.
    reset(steam, before);
    ASSERT_EQ(run_child(-1, "add", steam).code, 0);
    fs::copy(steam, added, fs::copy_options::recursive);
    const auto with = lists_of(steam);
    ASSERT_EQ(with.at("111").backup, old_list);
    ASSERT_EQ(run_child(-1, "remove", steam).code, 0);
    const auto without = lists_of(steam);
    EXPECT_EQ(without.at("111").list, old_list);

    const long add_points =
        every_kill_point(steam, before, "add",
                         {{"111", {{old_list, with.at("111").list}, {std::nullopt, old_list}}},
                          {"222", {{std::nullopt, with.at("222").list}, {std::nullopt}}}});
    const long remove_points = every_kill_point(
        steam, added, "remove",
        {{"111", {{with.at("111").list, old_list}, {old_list, with.at("111").list}}},
         {"222",
          {{with.at("222").list, without.at("222").list}, {std::nullopt, with.at("222").list}}}});
    // Every write, flush and rename of both accounts was a kill point.
    EXPECT_GT(add_points, 20);
    EXPECT_GT(remove_points, 10);
}
