// The general pasteboard for the page's clipboard commands.
#include "shell/macos/shell.hpp"

namespace shell {

void MacShellCommands::clipboard_write(const std::string& text, Reply reply) {
    NSPasteboard* board = [NSPasteboard generalPasteboard];
    [board clearContents];
    if (![board setString:ns_text(text) forType:NSPasteboardTypeString]) {
        reply(fail("the clipboard did not take the text"));
        return;
    }
    reply(Json());
}

void MacShellCommands::clipboard_read(Reply reply) {
    NSString* text = [[NSPasteboard generalPasteboard] stringForType:NSPasteboardTypeString];
    reply(text != nil ? Json(utf8_text(text)) : Json());
}

} // namespace shell
