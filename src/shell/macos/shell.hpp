#pragma once
// The AppKit/WKWebView window shell: internal pieces shared by its sources.
// Objective-C++ with manual retain and release; every AppKit and WebKit call
// is made on the main thread.
#include "app/json.hpp"
#include "app/result.hpp"
#include "shell/page_location.hpp"
#include "shell/shell_commands.hpp"

#import <AppKit/AppKit.h>
#import <WebKit/WebKit.h>

#include <functional>
#include <string>

namespace shell {

/// Runs work on the main thread's queue; from the main thread itself too,
/// later.
void post_to_main(std::function<void()> work);
/// The same, once `seconds` have passed.
void post_to_main_after(double seconds, std::function<void()> work);

/// A new handler (owned by the caller) that serves the embedded page under
/// vesperun://app/ with real media types and a real 404.
NSObject<WKURLSchemeHandler>* new_page_scheme_handler();

/// The application, Edit and Window menus every Mac app has; no items of our own.
void install_default_menu();

/// Shows the PNG as the Dock icon; empty bytes give back the bundle's own.
/// A picture AppKit cannot read leaves the Dock icon as it was. Main thread.
void apply_dock_icon(const std::string& png);

/// The shell commands in the window: sheets over the window (or free-standing
/// panels without one) and the general pasteboard. Each call is answered from
/// the panel's completion handler, which AppKit calls exactly once.
class MacShellCommands final : public ShellCommands {
  public:
    /// `window` gives the sheets' parent (may be nil); `started` runs once
    /// the page has been told its start was seen.
    MacShellCommands(std::function<NSWindow*()> window, std::function<void()> started)
        : m_window(std::move(window)), m_started(std::move(started)) {}

    void page_started(Reply reply) override;
    void open_dialog(const OpenDialogArgs& args, Reply reply) override;
    void save_dialog(const SaveDialogArgs& args, Reply reply) override;
    void message_dialog(const MessageDialogArgs& args, Reply reply) override;
    void clipboard_write(const std::string& text, Reply reply) override;
    void clipboard_read(Reply reply) override;

  private:
    std::function<NSWindow*()> m_window;
    std::function<void()> m_started;
};

/// UTF-8 text as an NSString (autoreleased); invalid bytes give an empty string.
NSString* ns_text(const std::string& text);
/// An NSString as UTF-8 text; nil gives empty text.
std::string utf8_text(NSString* text);

} // namespace shell
