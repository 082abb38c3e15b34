// The Steam status never fails, not even for a list of 64 MiB of tiny entries
// read by a process whose memory is capped.
#include "steam/steam_commands.hpp"
#include "steam_fixtures.hpp"

using namespace std::string_literals;
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

using namespace testing_support;

namespace {

// The process's address space now, from /proc/self/statm (in pages).
rlim_t address_space() {
    const std::string statm = read_text("/proc/self/statm");
    return static_cast<rlim_t>(std::stoull(statm)) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// Runs in a child: the status of the Steam folder with the memory capped,
// exiting 0 when it answered that the one account has no entry of ours.
[[noreturn]] void status_with_capped_memory(const Places& places) {
    // The file is read whole (64 MiB); 320 MiB more is plenty for that and
    // the bounded parse, and far from what an unbounded one costs.
    rlimit cap{};
    cap.rlim_cur = address_space() + (320u << 20);
    cap.rlim_max = RLIM_INFINITY;
    ::setrlimit(RLIMIT_AS, &cap);
    const steam::SteamStatus status = steam::steam_status(places, true);
    std::exit(status.installed && status.users == 1 && status.added == 0 ? 0 : 2);
}

} // namespace

TEST(SteamStatusMemory, huge_list_of_tiny_entries_reads_as_not_added_under_a_memory_cap) {
    TempDir steam, data;
    const fs::path config = steam / "userdata/5/config";
    fs::create_directories(config);
    std::string list = "\x00shortcuts\x00"s;
    const std::string tiny = steam_fixtures::str("", "");
    list.reserve(64u << 20);
    while (list.size() + tiny.size() + 2 <= (64u << 20))
        list += tiny;
    write_text(config / "shortcuts.vdf", list + "\x08\x08"s);
    list = {};

    const Places places{.data = data.path(), .steam = steam.path()};
    EXPECT_EXIT(status_with_capped_memory(places), ::testing::ExitedWithCode(0), "");
}
