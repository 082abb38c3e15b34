// The standard menus of a Mac app: the application menu (About, Hide, Quit),
// File (Close, ⌘W), Edit (the web view's text fields need its key
// equivalents for copy and paste) and Window. Every item goes to AppKit's own
// actions.
#include "shell/macos/shell.hpp"

namespace shell {
namespace {

NSMenuItem* add_item(NSMenu* menu, NSString* title, SEL action, NSString* key) {
    NSMenuItem* item = [[[NSMenuItem alloc] initWithTitle:title action:action
                                            keyEquivalent:key] autorelease];
    [menu addItem:item];
    return item;
}

NSMenu* submenu(NSMenu* bar, NSString* title) {
    NSMenu* menu = [[[NSMenu alloc] initWithTitle:title] autorelease];
    [add_item(bar, title, nullptr, @"") setSubmenu:menu];
    return menu;
}

void application_menu(NSMenu* bar) {
    NSString* name = [[NSProcessInfo processInfo] processName];
    NSMenu* menu = submenu(bar, name);
    add_item(menu, [@"About " stringByAppendingString:name],
             @selector(orderFrontStandardAboutPanel:), @"");
    [menu addItem:[NSMenuItem separatorItem]];
    add_item(menu, [@"Hide " stringByAppendingString:name], @selector(hide:), @"h");
    NSMenuItem* others = add_item(menu, @"Hide Others", @selector(hideOtherApplications:), @"h");
    [others setKeyEquivalentModifierMask:NSEventModifierFlagOption | NSEventModifierFlagCommand];
    add_item(menu, @"Show All", @selector(unhideAllApplications:), @"");
    [menu addItem:[NSMenuItem separatorItem]];
    add_item(menu, [@"Quit " stringByAppendingString:name], @selector(terminate:), @"q");
}

void file_menu(NSMenu* bar) {
    NSMenu* menu = submenu(bar, @"File");
    add_item(menu, @"Close", @selector(performClose:), @"w");
}

void edit_menu(NSMenu* bar) {
    NSMenu* menu = submenu(bar, @"Edit");
    add_item(menu, @"Undo", @selector(undo:), @"z");
    add_item(menu, @"Redo", @selector(redo:), @"Z");
    [menu addItem:[NSMenuItem separatorItem]];
    add_item(menu, @"Cut", @selector(cut:), @"x");
    add_item(menu, @"Copy", @selector(copy:), @"c");
    add_item(menu, @"Paste", @selector(paste:), @"v");
    add_item(menu, @"Select All", @selector(selectAll:), @"a");
}

void window_menu(NSMenu* bar) {
    NSMenu* menu = submenu(bar, @"Window");
    add_item(menu, @"Minimize", @selector(performMiniaturize:), @"m");
    add_item(menu, @"Zoom", @selector(performZoom:), @"");
    [menu addItem:[NSMenuItem separatorItem]];
    add_item(menu, @"Bring All to Front", @selector(arrangeInFront:), @"");
    [NSApp setWindowsMenu:menu];
}

} // namespace

void install_default_menu() {
    NSMenu* bar = [[[NSMenu alloc] initWithTitle:@""] autorelease];
    application_menu(bar);
    file_menu(bar);
    edit_menu(bar);
    window_menu(bar);
    [NSApp setMainMenu:bar];
}

} // namespace shell
