/*
 * Walks an answer's JSON depth-first, noting for each large image data URL its path, as a list of
 * keys and indices, and its id from picture_id. Pictures the call names as held become null and
 * are listed as shared; the rest stay whole and are listed as fresh.
 */
#include "shell/shared_pictures.hpp"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace shell {
namespace {

constexpr std::size_t kMaxIdBytes = 64;

bool is_picture(const Json& value) {
    if (!value.is_string())
        return false;
    const auto& text = value.get_ref<const std::string&>();
    // A 100-byte data URL fails the length test, so it stays inline and is listed nowhere.
    return text.size() >= kSharedPictureBytes && text.starts_with("data:image/");
}

struct Sharing {
    const std::vector<std::string>& held;
    Json shared = Json::array();
    Json fresh = Json::array();
    Json path = Json::array();

    void walk(Json& value) {
        if (value.is_object()) {
            for (auto& [key, member] : value.items()) {
                path.push_back(key);
                walk(member);
                // Popping after each member keeps path equal to the route from the root to the
                // value being walked.
                path.erase(path.size() - 1);
            }
        } else if (value.is_array()) {
            for (std::size_t i = 0; i < value.size(); ++i) {
                path.push_back(i);
                walk(value[i]);
                path.erase(path.size() - 1);
            }
        } else if (is_picture(value)) {
            std::string id = picture_id(value.get_ref<const std::string&>());
            if (std::ranges::find(held, id) != held.end()) {
                value = nullptr;
                shared.push_back(Json{{"path", path}, {"id", std::move(id)}});
            } else {
                fresh.push_back(Json{{"path", path}, {"id", std::move(id)}});
            }
        }
    }
};

} // namespace

std::string picture_id(std::string_view text) {
    char hash[17];
    // The hash is written as 16 hex digits padded with zeros, so a 70000-byte text gets an id
    // beginning "70000-".
    std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string_view>{}(text));
    return std::to_string(text.size()) + "-" + hash;
}

std::vector<std::string> held_pictures(const Json& call) {
    const auto held = call.find("held");
    if (held == call.end() || !held->is_array() || held->size() > kMaxHeldPictures)
        return {};
    std::vector<std::string> ids;
    for (const Json& id : *held) {
        // One bad entry empties the whole list rather than keeping the good ones, so every picture
        // is then sent whole.
        if (!id.is_string() || id.get_ref<const std::string&>().size() > kMaxIdBytes)
            return {};
        ids.push_back(id.get<std::string>());
    }
    return ids;
}

Json share_pictures(Json& value, const std::vector<std::string>& held) {
    Sharing sharing{held};
    sharing.walk(value);
    Json members = Json::object();
    if (!sharing.shared.empty())
        members["shared"] = std::move(sharing.shared);
    if (!sharing.fresh.empty())
        members["fresh"] = std::move(sharing.fresh);
    return members;
}

} // namespace shell
