// Steam's config/loginusers.vdf, text another program writes: whatever it
// holds, every name found belongs to an account folder name the launcher
// could list (a nonzero 32-bit number in decimal) and is valid, non-empty UTF-8.
#include "app/text.hpp"
#include "steam/login_users.hpp"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& [folder, name] : steam::login_names(text)) {
        if (folder.empty() || folder.size() > 10 || folder[0] == '0' ||
            folder.find_first_not_of("0123456789") != std::string::npos ||
            std::stoull(folder) > 0xFFFFFFFFull)
            std::abort();
        if (name.empty() || !valid_utf8(name))
            std::abort();
    }
    return 0;
}
