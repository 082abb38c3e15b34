/*
 * Decodes the JSON arguments of each shell command into its argument struct, runs the command on a
 * `ShellCommands` host and makes sure every call gets exactly one answer. `dispatch_shell_command`
 * looks the name up in `kTable` and wraps the reply with `answer_once` before the handler runs.
 * Each handler then either answers with its decoding error or hands the decoded struct and the
 * wrapped reply to the host. A compile-time check keeps `kTable` in the same order as
 * `kShellCommandNames`. `default_button` picks the focused button of a message dialog from the
 * same decoded struct.
 */
#include "shell/shell_commands.hpp"

#include "lib/args.hpp"

#include <algorithm>
#include <atomic>
#include <memory>

namespace shell {
namespace {

// Every malformed filter gets this same text, whichever key or element is wrong.
constexpr const char* kFilterShape = "expected a list of {\"name\": text, \"extensions\": [text]}";

// A filter must be an object with a text `name` and an array `extensions`; an empty array is
// accepted, but one non-text extension rejects the whole filter.
Result<FileFilter> read_filter(const Json& value) {
    if (!value.is_object())
        return fail(kFilterShape);
    auto name = value.find("name");
    auto extensions = value.find("extensions");
    if (name == value.end() || !name->is_string() || extensions == value.end() ||
        !extensions->is_array())
        return fail(kFilterShape);
    FileFilter filter{name->get<std::string>(), {}};
    for (const auto& extension : *extensions) {
        if (!extension.is_string())
            return fail(kFilterShape);
        filter.extensions.push_back(extension.get<std::string>());
    }
    return filter;
}

// `TRY` stops at the first bad filter and returns its error; an empty array gives no filters.
Result<std::vector<FileFilter>> read_filters(const Json& value) {
    if (!value.is_array())
        return fail(kFilterShape);
    std::vector<FileFilter> filters;
    for (const auto& each : value)
        filters.push_back(TRY(read_filter(each)));
    return filters;
}

// Any other value fails, including text in another case and values that are not text.
Result<MessageKind> read_kind(const Json& value) {
    if (value == "info")
        return MessageKind::Info;
    if (value == "warning")
        return MessageKind::Warning;
    return fail("expected \"info\" or \"warning\"");
}

// An absent key takes its default, but a present key of the wrong type fails through `TRY`. The
// order of the reads decides which error is reported when several keys are wrong.
Result<OpenDialogArgs> read_open(const Args& args) {
    OpenDialogArgs out;
    out.directory = TRY(args.optional_boolean("directory")).value_or(false);
    out.multiple = TRY(args.optional_boolean("multiple")).value_or(false);
    out.filters =
        TRY(args.optional_record("filters", read_filters)).value_or(std::vector<FileFilter>{});
    out.title = TRY(args.optional_text("title")).value_or("");
    out.default_path = TRY(args.optional_text("defaultPath")).value_or("");
    out.lang = TRY(args.optional_text("lang")).value_or("");
    return out;
}

Result<SaveDialogArgs> read_save(const Args& args) {
    SaveDialogArgs out;
    out.filters =
        TRY(args.optional_record("filters", read_filters)).value_or(std::vector<FileFilter>{});
    out.title = TRY(args.optional_text("title")).value_or("");
    out.default_path = TRY(args.optional_text("defaultPath")).value_or("");
    out.lang = TRY(args.optional_text("lang")).value_or("");
    return out;
}

Result<MessageDialogArgs> read_message(const Args& args) {
    MessageDialogArgs out;
    out.message = TRY(args.text("message"));
    out.title = TRY(args.optional_text("title")).value_or("");
    // An absent `kind` means `Info`; any value other than "info" or "warning" fails.
    out.kind = TRY(args.optional_record("kind", read_kind)).value_or(MessageKind::Info);
    out.buttons = TRY(args.optional_text_list("buttons")).value_or(std::vector<std::string>{});
    // An absent or empty list becomes a single "OK" button, which keeps the header's rule that
    // `buttons` is never empty.
    if (out.buttons.empty())
        out.buttons.push_back("OK");
    out.lang = TRY(args.optional_text("lang")).value_or("");
    return out;
}

// Hands the host a reply that passes on the first answer only, and answers
// with an error if the host lets go of it without answering at all.
Reply answer_once(std::string_view name, Reply reply) {
    // All copies of the returned lambda share one `Once`, so its destructor runs only when the
    // host has let go of every copy.
    struct Once {
        Once(std::string_view name, Reply reply) : name(name), reply(std::move(reply)) {}
        std::string name;
        Reply reply;
        std::atomic<bool> answered{false};
        void answer(Result<Json> result) {
            // `exchange` lets exactly one caller through, even when two threads answer at once;
            // every later answer is dropped.
            if (!answered.exchange(true))
                reply(std::move(result));
        }
        // After a real answer, `answered` is already true and this error goes nowhere; it is sent
        // only if nothing ever answered.
        ~Once() { answer(fail(name + ": the window gave no answer")); }
    };
    auto once = std::make_shared<Once>(name, std::move(reply));
    return [once](Result<Json> result) { once->answer(std::move(result)); };
}

void page_started(ShellCommands& host, const Args&, Reply reply) {
    host.page_started(std::move(reply));
}

void dialog_open(ShellCommands& host, const Args& args, Reply reply) {
    auto decoded = read_open(args);
    // A decoding error is answered here and the host is never called.
    if (!decoded)
        return reply(fail(decoded.error()));
    host.open_dialog(*decoded, std::move(reply));
}

void dialog_save(ShellCommands& host, const Args& args, Reply reply) {
    auto decoded = read_save(args);
    if (!decoded)
        return reply(fail(decoded.error()));
    host.save_dialog(*decoded, std::move(reply));
}

void dialog_message(ShellCommands& host, const Args& args, Reply reply) {
    auto decoded = read_message(args);
    if (!decoded)
        return reply(fail(decoded.error()));
    host.message_dialog(*decoded, std::move(reply));
}

void clipboard_write(ShellCommands& host, const Args& args, Reply reply) {
    auto text = args.text("text");
    if (!text)
        return reply(fail(text.error()));
    host.clipboard_write(*text, std::move(reply));
}

void clipboard_read(ShellCommands& host, const Args&, Reply reply) {
    host.clipboard_read(std::move(reply));
}

struct Entry {
    std::string_view name;
    void (*run)(ShellCommands&, const Args&, Reply);
};

// The entries must stay in the order of `kShellCommandNames`; the `static_assert` below fails the
// build otherwise.
constexpr std::array<Entry, kShellCommandNames.size()> kTable = {{
    {"page_started", page_started},
    {"dialog_open", dialog_open},
    {"dialog_save", dialog_save},
    {"dialog_message", dialog_message},
    {"clipboard_write", clipboard_write},
    {"clipboard_read", clipboard_read},
}};

constexpr bool table_matches_names() {
    for (size_t i = 0; i < kTable.size(); ++i) {
        if (kTable[i].name != kShellCommandNames[i])
            return false;
    }
    return true;
}
static_assert(table_matches_names(), "every shell command name has its handler, in order");

} // namespace

// Checks the name list, not `kTable`; the assertion above keeps the two in step.
bool is_shell_command(std::string_view name) {
    return std::ranges::find(kShellCommandNames, name) != kShellCommandNames.end();
}

bool dispatch_shell_command(ShellCommands& host, std::string_view name, const Json& args,
                            Reply reply) {
    // An unknown name returns false before `reply` is wrapped, so the caller still owns the
    // unanswered reply.
    auto entry = std::ranges::find(kTable, name, &Entry::name);
    if (entry == kTable.end())
        return false;
    // The reply is wrapped before the handler runs, so argument errors also pass through the
    // answer-once guard.
    entry->run(host, Args(name, args), answer_once(name, std::move(reply)));
    return true;
}

// With buttons ["Yes", "No"], `Info` gives 0 and `Warning` gives 1. A warning without an exact,
// case-sensitive "No" gives 0.
size_t default_button(const MessageDialogArgs& args) {
    if (args.kind != MessageKind::Warning)
        return 0;
    const auto no = std::ranges::find(args.buttons, "No");
    return no != args.buttons.end() ? static_cast<size_t>(no - args.buttons.begin()) : 0;
}

} // namespace shell
