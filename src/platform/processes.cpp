/*
 * Answers whether given programs are running by starting pgrep or ps from the programs table and
 * reading their answers. Name probes use pgrep's exact matching: either one name per run, where
 * exit status 0 means found, or all names in one alternation pattern, read back from its "PID
 * NAME" lines. Command-line probes read every process's line from ps once and test each line with
 * counts_as_game or counts_as_rebuild through any_line. Failing to run a probe program reads as
 * not running.
 */
#include "platform/processes.hpp"

#include "app/text.hpp"
#include "platform/process.hpp"
#include "platform/programs.hpp"

#include <algorithm>
#include <cctype>

namespace platform {

bool process_running(std::string_view name) {
    Command command(std::string(programs().pgrep), {"-x", std::string(name)});
    command.out = Stdio::null();
    command.err = Stdio::null();
    // A pgrep that cannot start gives an error Result, which counts as not running, the same as a
    // nonzero exit.
    auto code = run(command);
    return code && *code == 0;
}

std::vector<std::string> running_among(const std::vector<std::string_view>& names) {
    std::string pattern;
    for (const auto name : names)
        pattern += (pattern.empty() ? "" : "|") + std::string(name);
    Command command(std::string(programs().pgrep), {"-l", "-x", pattern});
    command.err = Stdio::null();
    const auto text = command_stdout(command);
    std::vector<std::string> found;
    if (!text)
        return found;
    // Lines of "PID NAME".
    for (std::string_view line : split_lines(*text)) {
        const size_t space = line.find(' ');
        if (space == std::string_view::npos)
            continue;
        const std::string_view name = line.substr(space + 1);
        // Only names that were asked for are kept, each once, even when several processes share a
        // name.
        if (std::ranges::find(names, name) != names.end() &&
            std::ranges::find(found, name) == found.end())
            found.emplace_back(name);
    }
    return found;
}

std::vector<std::string> process_command_lines() {
    // -ww keeps long command lines whole and "command=" drops the header, so each line is one full
    // command line.
    auto text = command_stdout(Command(std::string(programs().ps), {"-axww", "-o", "command="}));
    std::vector<std::string> lines;
    if (!text)
        return lines;
    for (std::string_view line : split_lines(*text))
        lines.emplace_back(line);
    return lines;
}

bool counts_as_game(std::string_view line) {
    // A line that does not start with '/' never counts, so the program must have been started by
    // an absolute path.
    if (!line.starts_with('/'))
        return false;
    static constexpr std::string_view kPatterns[] = {
        "vesperun1-lle/build/Vesperun1Recomp.app/Contents/MacOS/Vesperun1Recomp",
        "vesperun1-lle/build/Vesperun1Recomp",
    };
    for (const auto pattern : kPatterns) {
        // Each occurrence is tried in turn. It must end the line or be followed by a space, and
        // the text before it must contain no " -" or " /", so a line such as "/bin/sh
        // /home/u/<pattern>" fails because the pattern is only an argument.
        for (size_t at = line.find(pattern); at != std::string_view::npos;
             at = line.find(pattern, at + 1)) {
            const size_t end = at + pattern.size();
            const bool ends = end == line.size() || line[end] == ' ';
            const std::string_view before = line.substr(0, at);
            if (ends && before.find(" -") == std::string_view::npos &&
                before.find(" /") == std::string_view::npos)
                return true;
        }
    }
    return false;
}

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Splits on runs of spaces and tabs, so " a\t b " gives "a" and "b".
std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    for (std::string_view rest = line; !rest.empty();) {
        const size_t start = rest.find_first_not_of(" \t");
        if (start == std::string_view::npos)
            break;
        rest.remove_prefix(start);
        const size_t end = std::min(rest.find_first_of(" \t"), rest.size());
        words.push_back(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    return words;
}

bool has_word(std::string_view text, std::string_view word) {
    // A match needs a blank or the text's edge on both sides, so "--dry-run-x" does not count as
    // "--dry-run".
    for (size_t p = text.find(word); p != std::string_view::npos; p = text.find(word, p + 1)) {
        const size_t end = p + word.size();
        if ((p == 0 || is_blank(text[p - 1])) && (end == text.size() || is_blank(text[end])))
            return true;
    }
    return false;
}

bool any_line(bool (*counts)(std::string_view)) {
    const auto lines = process_command_lines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return counts(l); });
}

} // namespace

bool counts_as_rebuild(std::string_view line) {
    constexpr std::string_view kScript = "vesperun1-lle/tools/rebuild.py";
    const size_t at = line.find(kScript);
    if (at == std::string_view::npos)
        return false;
    // Inspections only look: the check mode, a dry run, the step list.
    const std::string_view after = line.substr(at);
    // Flags are looked for only from the script's name onward, so options given before it are not
    // checked here.
    for (std::string_view word : {"--check-json", "--dry-run", "--list-steps"}) {
        if (has_word(after, word))
            return false;
    }
    // The last path part of the first word, lowercased, must start with python; for example,
    // /usr/bin/Python3.11 gives python3.11.
    const std::string_view first = line.substr(0, line.find(' '));
    std::string program(
        first.substr(first.rfind('/') == std::string_view::npos ? 0 : first.rfind('/') + 1));
    std::transform(program.begin(), program.end(), program.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (!program.starts_with("python"))
        return false;
    const auto words = words_of(line);
    // Only the words before the script's name are scanned; -c or -m there means the interpreter
    // runs code or a module rather than the script file.
    for (size_t i = 1; i < words.size(); ++i) {
        if (words[i].find(kScript) != std::string_view::npos)
            break;
        if (words[i] == "-c" || words[i] == "-m")
            return false;
    }
    return true;
}

bool game_running() {
    return any_line(counts_as_game);
}

bool game_process_running() {
    return process_running(kGameProcess);
}

bool rebuild_running() {
    return any_line(counts_as_rebuild);
}

bool rpcs3_running() {
    // Both spellings are probed because pgrep -x is case-sensitive.
    return process_running("rpcs3") || process_running("RPCS3");
}

GameAndRpcs3 game_and_rpcs3_running() {
    // One pgrep run answers both questions that game_process_running and rpcs3_running each ask
    // separately.
    const auto found = running_among({kGameProcess, "rpcs3", "RPCS3"});
    const auto runs = [&](std::string_view name) {
        return std::ranges::find(found, name) != found.end();
    };
    return {runs(kGameProcess), runs("rpcs3") || runs("RPCS3")};
}

bool steam_running() {
    return process_running(programs().steam_process);
}

} // namespace platform
