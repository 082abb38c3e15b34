/*
 * Maps a failed preparation to one failure kind, and each kind to its process exit code and
 * closing message. classify works from the build script's exit code, the names of the checks it
 * reported as failed, and its output lines. exit_code and closing_message depend only on the
 * enum's numbering and its cases.
 */
#include "prepare/outcome.hpp"

#include <algorithm>
#include <string_view>

namespace {

using Failure = PrepareFailure;

// These are matched against the lowercased output, so each phrase must stay in lower case.
constexpr std::string_view kNetworkPhrases[] = {
    "could not resolve host", "unable to access",
    "failed to connect",      "connection timed out",
    "connection refused",     "network is unreachable",
    "no route to host",       "temporary failure in name resolution",
    "could not fetch",        "connectionerror",
    "max retries exceeded",
};

} // namespace

int exit_code(PrepareFailure kind) {
    // Kinds are numbered from 1, so WrongCopy gives 40 and LauncherProblem gives 46.
    return 40 + static_cast<int>(kind) - 1;
}

std::string closing_message(PrepareFailure kind) {
    switch (kind) {
    case Failure::WrongCopy:
        return "This copy of Vesperun can't be used, or none was given. Pick the PlayStation Store "
               "release "
               "(NPQR47213) that RPCS3 installed, then set it up again.";
    case Failure::Prerequisites:
        return "Something the build needs is missing. Install what the lines above name, then set "
               "the game up again.";
    case Failure::Download:
        return "Couldn't download what the build needs (the ps3recomp toolkit or its Python "
               "packages). Check the "
               "internet connection and set the game up again.";
    case Failure::BuildFailed:
        return "Building the game failed. Check there are about 5 GB free, then set it up again: "
               "it continues where "
               "it stopped. install.log in the logs folder says why.";
    case Failure::Busy:
        return "Vesperun is already running, or another setup of it is. Close it or wait for it, "
               "then try again.";
    case Failure::NotBuilt:
        // NotBuilt has no closing message.
        return "";
    case Failure::LauncherProblem:
        return "The Vesperun launcher couldn't start it. Open the launcher itself to see why.";
    }
    // Only reached for a value outside the enum's cases.
    return "";
}

PrepareFailure classify(int code, const std::vector<std::string>& missing,
                        const std::vector<std::string>& lines) {
    // Exit code 2, or any code other than 1 when checks failed, is decided by the missing names.
    // Code 1, and codes with no failed checks, fall through to the output text.
    if (code == 2 || (code != 1 && !missing.empty())) {
        auto any = [&](std::initializer_list<std::string_view> names) {
            return std::any_of(missing.begin(), missing.end(), [&](const std::string& m) {
                return std::find(names.begin(), names.end(), m) != names.end();
            });
        };
        // Exit code 2 with no missing names reported.
        if (missing.empty())
            return Failure::BuildFailed;
        // Order matters. A wrong game copy wins over a disk shortage, which wins over names the
        // launcher supplies itself, so "game" and "disk" together give WrongCopy.
        if (any({"game"}))
            return Failure::WrongCopy;
        if (any({"disk"}))
            return Failure::BuildFailed;
        if (any({"out", "toolkit", "patch"}))
            return Failure::LauncherProblem;
        return Failure::Prerequisites;
    }
    // Lines are joined with newlines, so a phrase, none of which contains one, cannot match across
    // two lines.
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    // Lowercasing is ASCII only; every other byte passes through unchanged.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    });
    for (const auto phrase : kNetworkPhrases) {
        if (text.find(phrase) != std::string::npos)
            return Failure::Download;
    }
    return Failure::BuildFailed;
}
