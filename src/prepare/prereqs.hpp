#pragma once
// What the port's build needs, what is missing, and installing it.
#include "app/app.hpp"
#include "app/json.hpp"
#include "app/result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct CheckItem {
    std::string level; ///< "ok", "warn", "fail", "info" or "optional"
    std::string name;
    std::string message;
    bool operator==(const CheckItem&) const = default;
};

struct Prereqs {
    std::string os;
    std::string arch;
    bool supported = true;
    bool clt = false;
    std::optional<std::string> homebrew;
    std::optional<std::string> script;
    std::vector<CheckItem> checks;
    std::vector<std::string> brewMissing;
    bool firmwareMissing = false;
    bool ok = false;
    std::optional<std::string> error;
};
Json to_json(const Prereqs& p);

/// The Homebrew formula that provides a checked tool, if this app installs it.
std::optional<std::string> brew_formula(std::string_view check_name);

/// Runs the build script's check mode for the firmware and the install folder
/// the player chose (either may be empty: the script's own default) and
/// merges it with the launcher's own checks.
Prereqs check_prereqs(std::string_view firmware, std::string_view install_dir);
/// Merges the launcher's items with a check report's output (also used by tests).
void merge_check_report(Prereqs& p, std::vector<CheckItem> own, std::string_view stdout_text,
                        std::string_view stderr_text);

Result<void> install_clt();
/// Starts `brew install` for vetted formulas; output arrives as "setup-line"
/// events and the end as one "setup-exit".
Result<void> install_brew(AppHandle& app, const std::vector<std::string>& packages);
void cancel_setup(AppState& state);
