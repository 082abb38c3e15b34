// What the page (ui/js) expects of the core: every command it calls is
// answered by someone, and the tables it keeps a copy of say what the core's
// say.
#include "content/languages.hpp"
#include "lib/command_table.hpp"
#include "prepare/build_times.hpp"
#include "prepare/learned_weights.hpp"
#include "prepare/tracker.hpp"
#include "shell/shell_commands.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>

using namespace testing_support;

namespace {

// Commands of features still being built: the page already calls them and
// copes with "unknown command". A name leaves this list in the change that
// makes the core answer it; the list only shrinks.
const std::set<std::string> kStillBeingBuilt = {};

fs::path page_scripts() {
    return fs::path(VESPERUN_SOURCE_DIR) / "ui/js";
}

// The page's scripts, by file name relative to ui/js.
std::map<std::string, std::string> read_page_scripts() {
    std::map<std::string, std::string> scripts;
    for (const auto& entry : fs::recursive_directory_iterator(page_scripts())) {
        if (entry.is_regular_file() && entry.path().extension() == ".js")
            scripts[fs::relative(entry.path(), page_scripts()).string()] = read_text(entry.path());
    }
    return scripts;
}

// Every command name the page calls: invoke('name'…), ask('name'…) (the
// shell's call for commands whose failure does not matter), and the start-up
// questions sent early (sendEarly) and collected later (takeEarly).
std::set<std::string> page_commands() {
    static const std::regex call(
        R"(\b(?:invoke|ask|sendEarly|takeEarly)\(\s*['"]([A-Za-z0-9_]+)['"])");
    std::set<std::string> names;
    for (const auto& [file, text] : read_page_scripts()) {
        for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it)
            names.insert((*it)[1].str());
    }
    return names;
}

std::string joined(const std::set<std::string>& names) {
    std::string out;
    for (const auto& name : names)
        out += (out.empty() ? "" : ", ") + name;
    return out;
}

} // namespace

TEST(PageContract, EveryCommandThePageCallsIsAnswered) {
    const std::set<std::string> called = page_commands();
    // The scan must see the page's calls at all, or the checks below prove nothing.
    ASSERT_TRUE(called.contains("get_settings") && called.contains("dialog_open"))
        << "found: " << joined(called);

    const CommandTable table = build_command_table();
    std::set<std::string> unanswered, answered_but_listed, listed_but_not_called;
    for (const auto& name : called) {
        const bool answered = table.find(name) != nullptr || shell::is_shell_command(name);
        if (!answered && !kStillBeingBuilt.contains(name))
            unanswered.insert(name);
    }
    for (const auto& name : kStillBeingBuilt) {
        if (table.find(name) != nullptr || shell::is_shell_command(name))
            answered_but_listed.insert(name);
        if (!called.contains(name))
            listed_but_not_called.insert(name);
    }
    EXPECT_EQ(joined(unanswered), "") << "commands the page calls that nothing answers";
    EXPECT_EQ(joined(answered_but_listed), "")
        << "answered now: take them off the list of features still being built";
    EXPECT_EQ(joined(listed_but_not_called), "")
        << "listed as being built, but the page never calls them";
}

TEST(PageContract, ShellCommandsAreNotTheCores) {
    const CommandTable table = build_command_table();
    for (const auto name : shell::kShellCommandNames)
        EXPECT_EQ(table.find(name), nullptr) << name << " is answered twice";
}

// The Game view keeps the language table (codes, archive words and the names it
// shows) so it can draw its selects before any answer; its codes and words
// must be the core's.
TEST(PageContract, GameLanguagesAreTheCores) {
    const std::string game = read_text(page_scripts() / "game.js");
    const size_t start = game.find("GAME_LANGUAGES = [");
    ASSERT_NE(start, std::string::npos) << "ui/js/game.js no longer holds GAME_LANGUAGES";
    const size_t end = game.find("].map(", start);
    ASSERT_NE(end, std::string::npos);
    const std::string table = game.substr(start, end - start);

    static const std::regex row(R"(\[\s*'([^']*)',\s*'([^']*)',)");
    std::set<std::string> page_words;
    for (std::sregex_iterator it(table.begin(), table.end(), row), last; it != last; ++it) {
        const std::string code = (*it)[1], word = (*it)[2];
        page_words.insert(word);
        const auto core = language_word(code);
        ASSERT_TRUE(core) << "the core does not know the page's code " << code;
        EXPECT_EQ(*core, word) << "code " << code;
    }
    std::set<std::string> core_words;
    for (const auto& each : language_codes())
        core_words.insert(std::string(each.word));
    EXPECT_EQ(page_words, core_words) << "the page offers every language the core knows";
}

TEST(PageContract, StageWeightsAnswerAsTheTrackerWeighs) {
    TempDir home;
    ScopedEnv h("HOME", home.path().string());
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    const auto answer = run_table_command("stage_weights", Json::object());
    ASSERT_TRUE(answer) << answer.error();
    ASSERT_TRUE(answer->is_object());
    ASSERT_EQ(answer->size(), stage_weights().size());
    for (const auto& [id, weight] : answer->items()) {
        EXPECT_NE(id, "");
        EXPECT_EQ(weight.get<double>(), ::weight(id)) << id;
    }
    EXPECT_EQ(answer->at("compile"), 50.0);
    EXPECT_EQ(run_table_command("stage_longest", Json::object()).value(), Json::object());

    // Once this machine has built, the same table in the same shape carries
    // what its builds took, and the longest times come beside it.
    ASSERT_TRUE(record_build_times(data_root_of(home), {{"ppu", 300}, {"compile", 100}}));
    ASSERT_TRUE(record_build_times(data_root_of(home), {{"ppu", 500}, {"compile", 100}}));
    const auto learned = run_table_command("stage_weights", Json::object());
    ASSERT_TRUE(learned) << learned.error();
    ASSERT_EQ(learned->size(), stage_weights().size());
    for (const auto& [id, weight] : learned_weights(read_build_times(data_root_of(home))))
        EXPECT_EQ(learned->at(id).get<double>(), weight) << id;
    EXPECT_NEAR(learned->at("ppu").get<double>() / learned->at("compile").get<double>(), 4.0, 1e-9);
    EXPECT_EQ(run_table_command("stage_longest", Json::object()).value(),
              Json::parse(R"({"ppu": 500, "compile": 100})"));
}

// The page's own folder browser (for the game controller) reads {path, folders}
// and joins each name to that path to go further in.
TEST(PageContract, FolderListingIsWhatThePagesBrowserReads) {
    ASSERT_TRUE(page_commands().contains("list_folders"));
    TempDir home;
    ScopedEnv h("HOME", home.path().string());
    fs::create_directories(home / "copy/USRDIR");
    const auto top = run_table_command("list_folders", Json::object());
    ASSERT_TRUE(top) << top.error();
    ASSERT_EQ(top->at("folders"), Json::array({"copy"}));
    const std::string inside =
        top->at("path").get<std::string>() + "/" + top->at("folders")[0].get<std::string>();
    const auto next = run_table_command("list_folders", {{"path", inside}});
    ASSERT_TRUE(next) << next.error();
    EXPECT_EQ(*next, (Json{{"path", inside}, {"folders", {"USRDIR"}}}));
}
