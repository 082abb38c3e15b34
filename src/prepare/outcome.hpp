#pragma once
// How a preparation without a window ends: the failure kinds, their exit
// codes and closing messages, and the kind a failed build script stands for.
#include <string>
#include <vector>

enum class PrepareFailure {
    WrongCopy = 1,
    Prerequisites,
    Download,
    BuildFailed,
    Busy,
    NotBuilt,
    LauncherProblem,
};

/// 40 + kind − 1.
int exit_code(PrepareFailure kind);
/// The closing line's message for a failure kind.
std::string closing_message(PrepareFailure kind);

/// The failure kind of a build script that ended with `code`.
PrepareFailure classify(int code, const std::vector<std::string>& missing,
                        const std::vector<std::string>& lines);
