// Steam's shortcuts.vdf: whatever parses must write back byte for byte, since
// the launcher rewrites the file of every Steam account.
#include "formats/vdf.hpp"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto list = vdf::parse({data, size});
    if (!list)
        return 0;
    std::string out;
    vdf::write_list(out, *list);
    if (out.size() != size || std::memcmp(out.data(), data, size) != 0)
        std::abort();
    (void)list->get_str("appname");
    return 0;
}
