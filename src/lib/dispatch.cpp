#include "lib/dispatch.hpp"

#include <exception>
#include <memory>

std::string unknown_command_text(std::string_view name) {
    return "unknown command: " + std::string(name);
}

std::string answer_text(const Result<Json>& result) {
    const Json body = result ? Json{{"ok", true}, {"value", *result}}
                             : Json{{"ok", false}, {"error", result.error()}};
    std::string text = json_text(body);
    if (text.size() <= kMaxAnswerBytes)
        return text;
    return json_text(
        Json{{"ok", false},
             {"error", "the answer is too large (" + std::to_string(text.size()) + " bytes)"}});
}

Result<Json> run_command(const CommandDef& command, AppHandle& app, const Json& args) {
    try {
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
    auto work = [command, app = m_app, args = std::move(args), reply = std::move(reply)] {
        reply(run_command(*command, *app, args));
    };
    switch (command->runs) {
    case Runs::Main:
        m_main.post(std::move(work));
        return;
    case Runs::Worker:
        m_workers.post(std::move(work));
        return;
    case Runs::Blocking:
        m_blocking.post(std::move(work));
        return;
    }
}
