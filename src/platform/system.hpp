#pragma once
// What the launcher reports about the machine it runs on.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

/// The host the launcher was built for: "macos" or "linux".
std::string_view host_os();
/// The processor family it was built for: "aarch64" or "x86_64".
std::string_view host_arch();
/// The name this host's entry has in the release manifest ("darwin-aarch64", "linux-x86_64").
std::string_view update_platform();

/// Labelled facts for a machine summary, in order (system version, model,
/// processor, memory, graphics); a fact that can't be found has empty text.
std::vector<std::pair<std::string, std::string>> system_facts();

} // namespace platform
