#pragma once
// Large pictures sent to the page once. The status carries its icon and
// background as data URLs, several megabytes that are the same answer after
// answer; sending them whole every time costs more than making the rest of
// the answer. The page keeps the few it was sent last and names them in each
// call ("held"); an answer puts null where such a picture stands and says
// where ("shared": [{path, id}]), and says where each picture it does send
// whole stands, with its id ("fresh"), so the page can keep it. What the
// page's `invoke` gives is the same answer either way.
#include "app/json.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

/// The smallest data URL sent once; smaller ones cost less than naming them.
inline constexpr std::size_t kSharedPictureBytes = 64 * 1024;
/// The most ids a call may name; a page keeps a handful of pictures.
inline constexpr std::size_t kMaxHeldPictures = 16;

/// The name of a picture's text: its length and a hash of its bytes.
std::string picture_id(std::string_view text);

/// The ids a call says its page holds ("held"); anything else there (not an
/// array of short texts, or too many) is ignored, and every picture is sent.
std::vector<std::string> held_pictures(const Json& call);

/// Takes from `value` the pictures the page holds and notes the others it
/// may keep; gives the answer's extra members ({"shared", "fresh"}, each only
/// when not empty).
Json share_pictures(Json& value, const std::vector<std::string>& held);

} // namespace shell
