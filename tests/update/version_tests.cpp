// Version texts, and whether the installed game was built from the carried sources.
#include "update/update_info.hpp"
#include "update/version.hpp"

#include <gtest/gtest.h>

namespace {

using Parts = std::optional<std::vector<uint64_t>>;

// The cases pin down version_parts: surrounding spaces and any leading run of "v" or "V" are
// dropped, reading stops at the first "-" or "+", and what remains must be dot-separated decimal
// numbers that each fit in 64 bits. An empty part, a stray character or an overflow gives nullopt.
TEST(VersionParts, reads_numbers_and_refuses_anything_else) {
    const struct {
        const char* text;
        Parts parts;
    } cases[] = {
        {"1.2.3", std::vector<uint64_t>{1, 2, 3}},
        {"  v1.3 ", std::vector<uint64_t>{1, 3}},
        {"Vv2", std::vector<uint64_t>{2}},
        {"1.2.0-beta.1", std::vector<uint64_t>{1, 2, 0}},
        {"1.2+build.7", std::vector<uint64_t>{1, 2}},
        {"18446744073709551615", std::vector<uint64_t>{18446744073709551615ull}},
        {"18446744073709551616", std::nullopt}, // one past 64 bits
        {"1.x", std::nullopt},
        {"1..2", std::nullopt},
        {"1.2.", std::nullopt},
        {"", std::nullopt},
        {"v", std::nullopt},
        {"-1", std::nullopt},
        {"1.+2", std::nullopt},
        {"1. 2", std::nullopt},
    };
    // Streaming the text names the failing case in the test output.
    for (const auto& c : cases)
        EXPECT_EQ(version_parts(c.text), c.parts) << c.text;
}

// A version from the release list goes into a link and the page's texts:
// only a version's own characters are accepted.
TEST(VersionText, accepts_versions_and_nothing_that_could_leave_a_link) {
    // Accepted: one to four numeric parts, an optional "-" pre-release and an optional "+" build
    // tag, each a dot-separated run of non-empty letter, digit or hyphen identifiers. No prefix,
    // space, slash, "?", "#", "%" or byte outside ASCII is accepted.
    const std::pair<const char*, bool> cases[] = {
        {"1", true},
        {"1.2.3", true},
        {"1.2.3.4", true},
        {"1.2.3-beta.2", true},
        {"1.2.3+build.7", true},
        {"1.2.3-rc-1+exp.sha.5114f85", true},
        {"99.0.0+/../../../../x/y", false},
        {"1.2.3-beta/../x", false},
        {"1.2.3 ", false},
        {"v1.2.3", false},
        {"1.2.3.4.5", false},
        {"1.2.3-", false},
        {"1.2.3+", false},
        {"1.2.3-a..b", false},
        {"1.2.3?x=1", false},
        {"1.2.3#x", false},
        {"1.2.3%2F", false},
        {"", false},
        {"1.2.3-\xc3\xa9", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(is_version_text(text), valid) << text;
    // A 60-digit first part is refused even though every character in it is allowed, so length is
    // limited too.
    EXPECT_FALSE(is_version_text(std::string(60, '1') + ".2.3"));
}

// Missing parts count as zero, so "1.2" equals "1.2.0". Parts compare as numbers, so 10 beats 9.
// At equal numbers a release beats its pre-release but not the reverse. Build metadata is ignored,
// and an unreadable version on either side never counts as newer.
TEST(IsNewer, compares_numbers_then_prereleases) {
    const struct {
        const char* latest;
        const char* current;
        bool newer;
    } cases[] = {
        {"1.2", "1.2.0", false},
        {"1.2.1", "1.2", true},
        {"1.2.0", "1.2.0-beta", true},
        {"1.2.0-beta", "1.2.0", false},
        {"v1.3", "1.2.9", true},
        {"1.x", "1.2", false},
        {"1.2", "1.x", false},
        {"1.10", "1.9", true},
        {"0.9.9", "1.0", false},
        {"2.0.0-rc1", "2.0.0-rc2", false},        // two pre-releases are the same numbers
        {"1.2.0+build5", "1.2.0+build-4", false}, // a "-" after "+" is build metadata
        {"1.2.0", "1.2.0+x-y", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_newer(c.latest, c.current), c.newer) << c.latest << " vs " << c.current;
}

// Both commits are trimmed and compared without regard to case and without trailing "-dirty"
// suffixes, and a short hash matches a long one. A rebuild is suggested only when both are present
// and still differ, as when "-dirty" leaves nothing of the carried commit.
TEST(LocalInfo, suggests_a_rebuild_only_for_other_sources) {
    using Commit = std::optional<std::string>;
    const struct {
        Commit carried;
        Commit installed;
        bool rebuild;
    } cases[] = {
        {"a1b2c3d-dirty", "A1B2C3D4E5F6", false}, // short with -dirty vs long in capitals
        {"a1b2c3d-dirty-dirty", "a1b2c3d", false},
        {"a1b2c3d", "e4f5a6b", true},
        {" a1b2c3d\n", "a1b2c3d", false},
        {"a1b2c3d", std::nullopt, false}, // an install without a port commit
        {"a1b2c3d", "  ", false},         // empty after trimming counts as none
        {std::nullopt, "a1b2c3d", false},
        {"-dirty", "a1b2c3d", true}, // nothing left to compare
    };
    for (const auto& c : cases) {
        const UpdateInfo info = local_info("0.1.0", c.carried, c.installed);
        EXPECT_EQ(info.rebuildSuggested, c.rebuild)
            << c.carried.value_or("none") << " vs " << c.installed.value_or("none");
    }
    // A blank installed commit is stored as none, not as an empty string.
    const UpdateInfo info = local_info("0.1.0", "abc", " ");
    EXPECT_EQ(info.installedCommit, std::nullopt);
    // Before any online check every flag is false and every release field is null. The expected
    // text also fixes the key order.
    EXPECT_EQ(
        to_json(info).dump(),
        R"({"appVersion":"0.1.0","sourcesCommit":"abc","installedCommit":null,)"
        R"("rebuildSuggested":false,"disabled":false,"checkedOnline":false,)"
        R"("latestVersion":null,"latestUrl":null,"latestNotes":null,"latestDate":null,)"
        R"("newerRelease":false,"checkError":null,"installBlocker":null,"installedPending":null})");
}

} // namespace
