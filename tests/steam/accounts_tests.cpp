// Choosing the Steam accounts: the names Steam shows for them, and Add and
// Remove touching the chosen accounts only.
#include "steam/art_record.hpp"
#include "steam/login_users.hpp"
#include "steam/steam_commands.hpp"
#include "steam_fixtures.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

using namespace testing_support;
using namespace steam_fixtures;

namespace {

using Names = std::map<std::string, std::string>;

// 76561197960265728 is account 0's 64-bit ID: account N is that plus N.
const std::string kLoginUsers = R"("users"
{
	"76561197960265851"
	{
		"AccountName"		"ana_l"
		"PersonaName"		"Ana \"the\" Player"
		"MostRecent"		"1"
	}
	// a comment between accounts
	"76561197960266050"
	{
		"AccountName"		"bruno"
		"PersonaName"		""
	}
}
)";

// Puts the Steam root and the data folder in temporary directories. Accounts 123 and 322 each
// start with a shortcuts.vdf holding one foreign entry, so an account that was not chosen must
// still read back exactly that list.
struct Machine {
    TempDir steam, data;
    Places places{.data = data.path(), .steam = steam.path()};
    Machine() {
        for (const char* id : {"123", "322"})
            write_text(config(id) / "shortcuts.vdf", list_file(foreign("0", "other")));
    }
    // Steam's per-account layout: <steam>/userdata/<id>/config.
    fs::path config(const std::string& id) const { return steam / "userdata" / id / "config"; }
    std::string list(const std::string& id) const {
        return read_text(config(id) / "shortcuts.vdf");
    }
    // The art record in the account's grid folder marks that art was added there.
    bool holds_art(const std::string& id) const {
        return fs::exists(config(id) / "grid" / steam::kArtRecordName);
    }
};

steam::Chosen only(const std::string& id) {
    return std::vector<std::string>{id};
}

// installDir names a folder that is never created; the copy made by make_copy is the only game
// path given.
Settings with_copy(const fs::path& dir) {
    Settings settings;
    settings.installDir = (dir / "no-install").string();
    settings.gamePaths = {make_copy(dir).string()};
    return settings;
}

} // namespace

TEST(SteamAccounts, names_come_from_the_login_list) {
    // With the base in the comment above, 76561197960265851 is account 123 and 76561197960266050
    // is account 322. PersonaName wins, and an empty one falls back to AccountName. Keys match in
    // any case, and bare words stand for quoted ones. IDs below the base or past 64 bits, entries
    // outside "users", and broken or empty text add no name. Text cut short keeps the accounts
    // read before the cut.
    const struct {
        const char* name;
        std::string text;
        Names expected;
    } cases[] = {
        {"persona, else account name",
         kLoginUsers,
         {{"123", "Ana \"the\" Player"}, {"322", "bruno"}}},
        {"keys in any case, bare words",
         "users { 76561197960265851 { personaname Ana } }",
         {{"123", "Ana"}}},
        {"not an individual account's ID", R"("users" { "123" { "PersonaName" "x" } })", {}},
        {"ID past 64 bits", R"("users" { "765611979602658510000" { "PersonaName" "x" } })", {}},
        {"a value outside users", R"("other" { "76561197960265851" { "PersonaName" "x" } })", {}},
        {"cut short keeps what came before",
         kLoginUsers.substr(0, kLoginUsers.find("bruno")),
         {{"123", "Ana \"the\" Player"}}},
        {"unbalanced braces", "}}}{{{\"", {}},
        {"empty", "", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(steam::login_names(c.text), c.expected) << c.name;

    // Every userdata folder is listed, even 7 with only an empty config folder and 123 whose
    // shortcuts.vdf is not a list. 7 is unknown to the login list, so its name is "", and none
    // holds our entry, so added is false for all three.
    Machine m;
    write_text(m.steam / "config/loginusers.vdf", kLoginUsers);
    write_text(m.config("123") / "shortcuts.vdf", "not a list");
    fs::create_directories(m.config("7"));
    const auto accounts = steam::steam_accounts(m.places);
    EXPECT_EQ(steam::to_json(accounts), Json::parse(R"([
        {"id": "123", "name": "Ana \"the\" Player", "added": false},
        {"id": "322", "name": "bruno", "added": false},
        {"id": "7", "name": "", "added": false}])"));
}

TEST(SteamAccounts, add_and_remove_touch_only_the_chosen_account) {
    Machine m;
    TempDir copy;
    // Choosing only 322 adds to that account alone: users counts 1, and 123 keeps its list and
    // gets no grid folder.
    const auto added =
        steam::steam_add(m.places, "/opt/v", "io.x", with_copy(copy.path()), only("322"));
    ASSERT_TRUE(added) << added.error();
    EXPECT_EQ(added->users, 1u);
    EXPECT_EQ(m.list("123"), list_file(foreign("0", "other")));
    EXPECT_FALSE(fs::exists(m.config("123") / "grid"));
    EXPECT_NE(m.list("322"), list_file(foreign("0", "other")));
    EXPECT_TRUE(m.holds_art("322"));

    // Both in; then out of one only: the other keeps its entry, its art and
    // the program Steam starts.
    ASSERT_TRUE(steam::steam_add(m.places, "/opt/v", "io.x", with_copy(copy.path())));
    // The program Steam starts lives in the data folder and is created by Add.
    const fs::path program = m.data / "steam/play-vesperun";
    ASSERT_TRUE(fs::exists(program));
    // steam_remove returns how many accounts it changed.
    EXPECT_EQ(steam::steam_remove(m.places, "io.x", only("123")), 1u);
    EXPECT_EQ(m.list("123"), list_file(foreign("0", "other")));
    EXPECT_FALSE(m.holds_art("123"));
    EXPECT_TRUE(m.holds_art("322"));
    EXPECT_TRUE(fs::exists(program));
    // One account still holds the entry.
    EXPECT_EQ(steam::steam_status(m.places, true).added, 1u);

    // The last one out takes the program with it.
    EXPECT_EQ(steam::steam_remove(m.places, "io.x", only("322")), 1u);
    EXPECT_FALSE(fs::exists(program));
    EXPECT_FALSE(m.holds_art("322"));
}

// A choice naming an account that is not present fails as a whole, even alongside a valid 322, and
// an empty choice fails too. Add and remove give the same message, and neither touches 322's list
// or creates data/steam.
TEST(SteamAccounts, a_choice_that_names_no_account_changes_nothing) {
    Machine m;
    const struct {
        steam::Chosen chosen;
        std::string error;
    } cases[] = {
        {std::vector<std::string>{"322", "999"}, "Steam account 999 is not on this computer"},
        {std::vector<std::string>{}, "Choose at least one Steam account"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(steam::steam_add(m.places, "/opt/v", "io.x", Settings{}, c.chosen).error(),
                  c.error);
        EXPECT_EQ(steam::steam_remove(m.places, "io.x", c.chosen).error(), c.error);
        EXPECT_EQ(m.list("322"), list_file(foreign("0", "other")));
        EXPECT_FALSE(fs::exists(m.data / "steam"));
    }
}
