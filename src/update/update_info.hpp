#pragma once
// What the release check answers: is the launcher out of date, was the
// installed game built from other sources than the carried ones, and can an
// update be installed from here.
#include "app/json.hpp"

#include <optional>
#include <string>

struct UpdateInfo {
    std::string appVersion;
    std::optional<std::string> sourcesCommit;
    std::optional<std::string> installedCommit;
    bool rebuildSuggested = false;
    bool disabled = false;
    bool checkedOnline = false;
    std::optional<std::string> latestVersion;
    std::optional<std::string> latestUrl;
    std::optional<std::string> latestNotes;
    std::optional<std::string> latestDate;
    bool newerRelease = false;
    std::optional<std::string> checkError;
    std::optional<std::string> installBlocker;
    std::optional<std::string> installedPending;
};

Json to_json(const UpdateInfo& info);

/// The local part of the answer: the versions and commits, and whether the
/// installed game wants a rebuild. A short and a long form of one commit
/// count as the same; "-dirty" suffixes and letter case do not matter.
UpdateInfo local_info(std::string app_version, std::optional<std::string> sources_commit,
                      std::optional<std::string> installed_commit);
