// Large pictures go to the page once: what a call says its page holds comes
// back as a reference, the rest whole with an id, and nothing else changes.
#include "lib/dispatch.hpp"
#include "shell/host_core.hpp"
#include "shell/shared_pictures.hpp"

#include <gtest/gtest.h>

using namespace shell;

namespace {

std::string picture(char fill) {
    return "data:image/png;base64," + std::string(kSharedPictureBytes, fill);
}

// What the page's bridge does with an answer: puts the held pictures back.
Json completed(Json answer, const std::map<std::string, std::string>& page) {
    for (const Json& ref : answer.value("shared", Json::array())) {
        Json::json_pointer at("/value");
        for (const Json& step : ref["path"])
            at /= step.is_string() ? step.get<std::string>() : std::to_string(step.get<int>());
        answer[at] = page.at(ref["id"].get<std::string>());
    }
    return answer["value"];
}

} // namespace

TEST(SharedPictures, AHeldPictureIsSentAsAReferenceAndTheAnswerIsTheSame) {
    const Json status = {{"icon", picture('a')},
                         {"background", picture('b')},
                         {"slots", Json::array({Json{{"shot", picture('c')}}})},
                         {"small", "data:image/png;base64,AAAA"},
                         {"log", std::string(kSharedPictureBytes, 'x')}};

    // The first answer is whole and names each large picture where it stands.
    Json value = status;
    const Json more = share_pictures(value, {});
    EXPECT_EQ(value, status);
    ASSERT_FALSE(more.contains("shared"));
    ASSERT_EQ(more["fresh"].size(), 3u);
    std::map<std::string, std::string> page;
    for (const Json& fresh : more["fresh"]) {
        Json::json_pointer at;
        for (const Json& step : fresh["path"])
            at /= step.is_string() ? step.get<std::string>() : std::to_string(step.get<int>());
        page[fresh["id"].get<std::string>()] = value[at].get<std::string>();
    }
    EXPECT_EQ(page.at(picture_id(picture('c'))), picture('c'));

    // The page names what it holds; a changed background goes whole again.
    Json next = status;
    next["background"] = picture('d');
    const Json call = {{"cmd", "get_status"}, {"held", Json(std::vector<std::string>{
                                                           picture_id(picture('a')),
                                                           picture_id(picture('b')),
                                                           picture_id(picture('c'))})}};
    const Json notes = share_pictures(next, held_pictures(call));
    const std::string text = answer_text(next, "", "", notes);
    // Only the new background and the long text that is no picture are whole.
    EXPECT_LT(text.size(), 2 * (kSharedPictureBytes + 100) + 1000);
    const Json answer = Json::parse(text);
    EXPECT_EQ(answer["value"]["icon"], nullptr);
    EXPECT_EQ(answer["fresh"].size(), 1u);
    Json expected = status;
    expected["background"] = picture('d');
    EXPECT_EQ(completed(answer, page), expected);
}

TEST(SharedPictures, ACallsHeldListIsReadOnlyWhenItIsSane) {
    const std::string id = picture_id(picture('a'));
    const struct {
        Json held;
        size_t read;
    } cases[] = {
        {Json::array({id}), 1},
        {Json(), 0},
        {Json("not a list"), 0},
        {Json::array({id, 5}), 0},
        {Json::array({std::string(65, 'x')}), 0},
        {Json(std::vector<std::string>(kMaxHeldPictures + 1, id)), 0},
    };
    for (const auto& c : cases) {
        Json call = {{"cmd", "get_status"}};
        if (!c.held.is_null())
            call["held"] = c.held;
        EXPECT_EQ(held_pictures(call).size(), c.read) << c.held.dump();
    }
    // Pictures of the same length but other bytes have other ids.
    EXPECT_NE(picture_id(picture('a')), picture_id(picture('b')));
}

TEST(SharedPictures, TheWindowsScriptAnswersTheCallsIdWithReferences) {
    std::string sent;
    const Json call = {{"id", 7}, {"cmd", "get_status"},
                       {"held", Json::array({picture_id(picture('a'))})}};
    script_reply(call, [&sent](std::string text) { sent = std::move(text); })(
        Json{{"icon", picture('a')}});
    EXPECT_EQ(sent, "window.__vesperun && window.__vesperun.reply(7, "
                    R"({"ok":true,"value":{"icon":null},"shared":[{"path":["icon"],"id":")" +
                        picture_id(picture('a')) + R"("}]});)");
    script_reply(call, [&sent](std::string text) { sent = std::move(text); })(fail("no"));
    EXPECT_EQ(sent, R"(window.__vesperun && window.__vesperun.reply(7, {"ok":false,"error":"no"});)");
}
