// The native dialogs of the window: NSOpenPanel, NSSavePanel and NSAlert,
// shown as sheets over the window without a loop of their own. Each call is
// answered from the completion handler.
#include "shell/macos/shell.hpp"

#import <UniformTypeIdentifiers/UniformTypeIdentifiers.h>

#include <sys/stat.h>

#include <vector>

namespace shell {
namespace {

bool is_folder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

NSURL* file_url(const std::string& path) {
    return [NSURL fileURLWithPath:ns_text(path)];
}

// A panel's choice of types is one list; a filter offering every file ("*")
// lifts the restriction.
void allow_types(NSSavePanel* panel, const std::vector<FileFilter>& filters) {
    NSMutableArray* types = [NSMutableArray array];
    for (const auto& filter : filters) {
        for (const auto& extension : filter.extensions) {
            if (extension == "*")
                return;
            UTType* type = [UTType typeWithFilenameExtension:ns_text(extension)];
            if (type != nil)
                [types addObject:type];
        }
    }
    if ([types count] > 0)
        [panel setAllowedContentTypes:types];
}

// The default path: a folder to start in, or a file to select (open) or a
// name to suggest (save).
void apply_default_path(NSSavePanel* panel, const std::string& path, bool saving) {
    if (path.empty())
        return;
    if (is_folder(path)) {
        [panel setDirectoryURL:file_url(path)];
        return;
    }
    NSURL* url = file_url(path);
    NSURL* folder = [url URLByDeletingLastPathComponent];
    if (is_folder(utf8_text([folder path])))
        [panel setDirectoryURL:folder];
    if (saving)
        [panel setNameFieldStringValue:[url lastPathComponent]];
    else if (exists(path))
        [panel setDirectoryURL:url]; // an open panel pointed at a file selects it
}

void apply_title(NSSavePanel* panel, const std::string& title) {
    if (title.empty())
        return;
    // Recent systems show a panel's message, not its title.
    [panel setTitle:ns_text(title)];
    [panel setMessage:ns_text(title)];
}

Json chosen_paths(NSOpenPanel* panel, bool multiple) {
    if (!multiple)
        return Json(utf8_text([[panel URL] path]));
    Json out = Json::array();
    for (NSURL* url in [panel URLs])
        out.push_back(utf8_text([url path]));
    return out;
}

// Over the window when there is one that is free for a sheet, else on its own.
void show_panel(NSSavePanel* panel, NSWindow* window, void (^done)(NSModalResponse)) {
    if (window != nil && [window attachedSheet] == nil)
        [panel beginSheetModalForWindow:window completionHandler:done];
    else
        [panel beginWithCompletionHandler:done];
}

} // namespace

void MacShellCommands::page_started(Reply reply) {
    reply(Json());
    m_started();
}

void MacShellCommands::open_dialog(const OpenDialogArgs& args, Reply reply) {
    NSOpenPanel* panel = [NSOpenPanel openPanel];
    [panel setCanChooseFiles:!args.directory];
    [panel setCanChooseDirectories:args.directory];
    [panel setCanCreateDirectories:args.directory];
    [panel setAllowsMultipleSelection:args.multiple];
    apply_title(panel, args.title);
    allow_types(panel, args.filters);
    apply_default_path(panel, args.default_path, false);
    const bool multiple = args.multiple;
    show_panel(panel, m_window(), ^(NSModalResponse response) {
      reply(response == NSModalResponseOK ? chosen_paths(panel, multiple) : Json());
    });
}

void MacShellCommands::save_dialog(const SaveDialogArgs& args, Reply reply) {
    NSSavePanel* panel = [NSSavePanel savePanel];
    [panel setCanCreateDirectories:YES];
    apply_title(panel, args.title);
    allow_types(panel, args.filters);
    apply_default_path(panel, args.default_path, true);
    show_panel(panel, m_window(), ^(NSModalResponse response) {
      reply(response == NSModalResponseOK ? Json(utf8_text([[panel URL] path])) : Json());
    });
}

// An alert with the page's own button labels, the default one as
// `default_button` chooses;
// answers the label pressed, or null for any other end.
void MacShellCommands::message_dialog(const MessageDialogArgs& args, Reply reply) {
    NSAlert* alert = [[[NSAlert alloc] init] autorelease];
    [alert setAlertStyle:args.kind == MessageKind::Warning ? NSAlertStyleWarning
                                                           : NSAlertStyleInformational];
    if (args.title.empty()) {
        [alert setMessageText:ns_text(args.message)];
    } else {
        [alert setMessageText:ns_text(args.title)];
        [alert setInformativeText:ns_text(args.message)];
    }
    for (const auto& label : args.buttons)
        [alert addButtonWithTitle:ns_text(label)];
    // The first button answers Return unless the safe one is chosen instead.
    const size_t chosen = default_button(args);
    NSArray<NSButton*>* buttons = [alert buttons];
    if (chosen != 0 && chosen < [buttons count]) {
        [[buttons objectAtIndex:0] setKeyEquivalent:@""];
        [[buttons objectAtIndex:chosen] setKeyEquivalent:@"\r"];
    }
    const std::vector<std::string> labels = args.buttons;
    void (^done)(NSModalResponse) = ^(NSModalResponse response) {
      const NSInteger index = response - NSAlertFirstButtonReturn;
      const bool pressed = index >= 0 && static_cast<size_t>(index) < labels.size();
      reply(pressed ? Json(labels[static_cast<size_t>(index)]) : Json());
    };
    NSWindow* window = m_window();
    if (window != nil && [window attachedSheet] == nil) {
        [alert beginSheetModalForWindow:window completionHandler:done];
        return;
    }
    // No window to hang a sheet on (it is closing, or busy with another
    // sheet): an application-modal alert, answered when it ends.
    done([alert runModal]);
}

} // namespace shell
