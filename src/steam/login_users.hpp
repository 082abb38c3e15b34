#pragma once
// The names Steam shows for the accounts signed in on this machine, from its
// text list config/loginusers.vdf (KeyValues text: quoted keys and values,
// nested in braces), keyed by the account's folder name under userdata.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace steam {

/// Account folder name (the low 32 bits of the 64-bit Steam ID, in decimal) →
/// the account's display name (PersonaName, else AccountName). Whatever does
/// not read is left out; never fails.
std::map<std::string, std::string> login_names(std::string_view text);
/// `login_names` of the Steam folder's config/loginusers.vdf; empty without one.
std::map<std::string, std::string> login_names_in(const std::filesystem::path& steam_folder);

} // namespace steam
