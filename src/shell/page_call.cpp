/*
 * Turns a call's raw text into a checked JSON object, then splits that object into a command name
 * and an argument object, refusing each malformed shape with its own message.
 */
#include "shell/page_call.hpp"

namespace shell {

Result<Json> parse_call_text(std::string_view text) {
    // The size check comes before parsing, so oversized text is never parsed at all.
    if (text.size() > kMaxCallBytes)
        return fail("the call is larger than " + std::to_string(kMaxCallBytes) + " bytes");
    auto call = parse_json(text, JsonKind::Call);
    if (!call)
        return fail("the call is not JSON: " + call.error());
    if (!call->is_object())
        return fail("the call must be a JSON object");
    return call;
}

Result<PageCall> read_page_call(const Json& call) {
    auto cmd = call.find("cmd");
    if (cmd == call.end() || !cmd->is_string())
        return fail("the call must have a text member \"cmd\"");
    auto args = call.find("args");
    // An absent or null "args" becomes an empty object, so commands always receive an object.
    if (args == call.end() || args->is_null())
        return PageCall{cmd->get<std::string>(), Json::object()};
    if (!args->is_object())
        return fail("the call's \"args\" must be a JSON object");
    return PageCall{cmd->get<std::string>(), *args};
}

} // namespace shell
