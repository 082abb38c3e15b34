#pragma once
// Runs a named command on its thread class and answers exactly once.
#include "app/app.hpp"
#include "app/executor.hpp"
#include "lib/command_table.hpp"

#include <functional>
#include <string>

using Reply = std::function<void(Result<Json>)>;

class Dispatcher {
  public:
    /// `ordered` runs ordered-class commands one after another (one thread,
    /// never the window's).
    Dispatcher(const CommandTable& table, AppPtr app, Executor& ordered, Executor& workers,
               Executor& blocking)
        : m_table(table), m_app(std::move(app)), m_ordered(ordered), m_workers(workers),
          m_blocking(blocking) {}

    /// Calls `reply` once with the result or the error text, also for an
    /// unknown command (which runs nothing).
    void call(const std::string& name, Json args, Reply reply);

  private:
    const CommandTable& m_table;
    AppPtr m_app;
    Executor& m_ordered;
    Executor& m_workers;
    Executor& m_blocking;
};

/// The most bytes one answer to the page may take. Every reader bounds what it
/// gives; this catches what slips past them, so the page never has to hold
/// a runaway answer.
inline constexpr size_t kMaxAnswerBytes = 32u << 20;
/// The answer to a call as compact JSON text: {"ok": true, "value": ...} or
/// {"ok": false, "error": ...}; one over kMaxAnswerBytes becomes an error.
/// `before` and `after` go around it in the same string (a window's script
/// call), so a large answer is written once and never copied. The members of
/// the object `more` follow "value" in a successful answer (the transport's
/// own notes on it).
std::string answer_text(const Result<Json>& result, std::string_view before = {},
                        std::string_view after = {}, const Json& more = Json());

/// The bridge's answer to a name outside the table.
std::string unknown_command_text(std::string_view name);
/// Runs a handler, turning an escaped exception into an error text.
Result<Json> run_command(const CommandDef& command, AppHandle& app, const Json& args);
