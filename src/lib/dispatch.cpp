/*
 * Sends named commands from the page to one of three executors and writes their results as compact
 * JSON text for the page. call looks the name up in the table; an unknown name is answered at
 * once, otherwise a job is posted to the executor that the command's Runs class names. The job
 * runs the handler through run_command, which turns an escaped std::exception into an error
 * result, and then passes that result to the reply. answer_text writes such a result, with
 * optional extra members, between a given before and after text, and puts an error in place of any
 * answer over kMaxAnswerBytes.
 */
#include "lib/dispatch.hpp"

#include <exception>
#include <memory>

std::string unknown_command_text(std::string_view name) {
    return "unknown command: " + std::string(name);
}

std::string answer_text(const Result<Json>& result, std::string_view before,
                        std::string_view after, const Json& more) {
    // {"ok":true,"value":…} written straight around the value's text, which
    // is what the library writes for that object, without copying the value.
    // append_json_text makes room for the value's text and a little more,
    // enough for what follows it.
    std::string text(before);
    if (result) {
        text += R"({"ok":true,"value":)";
        append_json_text(text, *result);
        if (more.is_object()) {
            for (const auto& [key, member] : more.items()) {
                text += ',';
                append_json_text(text, Json(key));
                text += ':';
                append_json_text(text, member);
            }
        }
        text += '}';
    } else {
        append_json_text(text, Json{{"ok", false}, {"error", result.error()}});
    }
    // Only the answer itself counts, not the before and after text: a 40-byte before with 100
    // bytes of text so far gives 60.
    const size_t size = text.size() - before.size();
    if (size <= kMaxAnswerBytes)
        return text += after;
    // Cuts the text back to just the before part, dropping the oversized answer, and writes the
    // size error in its place.
    text.resize(before.size());
    append_json_text(
        text, Json{{"ok", false},
                   {"error", "the answer is too large (" + std::to_string(size) + " bytes)"}});
    return text += after;
}

Result<Json> run_command(const CommandDef& command, AppHandle& app, const Json& args) {
    try {
        // Only exceptions derived from std::exception become error results; any other thrown value
        // is not caught here.
        return command.run(app, Args(command.name, args));
    } catch (const std::exception& e) {
        return fail(std::string(command.name) + " failed: " + e.what());
    }
}

void Dispatcher::call(const std::string& name, Json args, Reply reply) {
    const CommandDef* command = m_table.find(name);
    if (command == nullptr) {
        reply(fail(unknown_command_text(name)));
        return;
    }
    // The job keeps the command pointer and its own copy of the app handle, and owns args and
    // reply, so it can run after call has returned.
    auto work = [command, app = m_app, args = std::move(args), reply = std::move(reply)] {
        reply(run_command(*command, *app, args));
    };
    switch (command->runs) {
    case Runs::Ordered:
        m_ordered.post(std::move(work));
        return;
    case Runs::Worker:
        m_workers.post(std::move(work));
        return;
    case Runs::Blocking:
        m_blocking.post(std::move(work));
        return;
    }
}
