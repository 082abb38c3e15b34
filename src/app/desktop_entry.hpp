#pragma once
// Desktop entries (.desktop files) that the launcher writes at fixed names in
// folders that hold the user's and other programs' entries too. Ours carry a
// marker line; anything else at that name, a link included, is left alone.
#include "app/result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

/// The file's text when it is a regular file (never a link) small enough to
/// be one of our entries.
std::optional<std::string> small_entry_text(const std::filesystem::path& entry);
/// Whether `entry` is a regular file (never a link) holding `marker` as one of
/// its lines.
bool is_our_entry(const std::filesystem::path& entry, std::string_view marker);
/// Whether anything at all (a dangling link included) has the name.
bool name_taken(const std::filesystem::path& entry);
/// The refusal when something that is not ours has the entry's name.
std::unexpected<std::string> taken_by_another(const std::filesystem::path& entry);

/// Refuses a path that cannot go into an entry: one with a line break, which
/// would end the line it stands on.
Result<void> fits_entry(const std::filesystem::path& path);

/// Writes `text` at `entry` atomically (its folder made when missing) with
/// the given permissions. The caller has checked that the name is free or ours.
Result<void> write_entry(const std::filesystem::path& entry, std::string_view text,
                         std::filesystem::perms perms);
