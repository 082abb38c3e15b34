#include "shell/page_location.hpp"

namespace shell {

bool page_may_load(std::string_view url) {
    constexpr std::string_view kOwn = "vesperun://app/";
    if (!url.starts_with(kOwn))
        return false;
    // Nothing that could make a parser read another host or scheme.
    return url.find_first_of("\\@") == std::string_view::npos;
}

} // namespace shell
