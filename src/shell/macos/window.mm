// Window mode on macOS: NSApplication with one window holding a WKWebView
// that shows the embedded page, the command bridge between the page and the
// core (a script message handler with reply, so each call is answered
// through its own reply block), and events to the page.
#include "app/activity.hpp"
#include "lib/launcher.hpp"
#include "platform/restart.hpp"
#include "shell/host_core.hpp"
#include "shell/macos/shell.hpp"
#include "shell/main_queue.hpp"
#include "shell/zoom.hpp"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <utility>

namespace shell {
class Shell;
}

// What AppKit calls on the application and the window.
@interface VesperunAppDelegate : NSObject <NSApplicationDelegate> {
    shell::Shell* _shell;
}
- (instancetype)initWithShell:(shell::Shell*)shell;
@end

// The web view's navigations: it stays on the embedded page, opens no new
// windows, and loads the page again when its web content process ends.
@interface VesperunPageKeeper : NSObject <WKNavigationDelegate, WKUIDelegate>
@end

// The page's calls: each message carries {"id", "cmd", "args"} as JSON text
// and gets its answer through the reply block that came with it.
@interface VesperunMessageHandler : NSObject <WKScriptMessageHandlerWithReply> {
    shell::Shell* _shell;
}
- (instancetype)initWithShell:(shell::Shell*)shell;
- (void)detach;
@end

namespace shell {
namespace {

constexpr CGFloat kWidth = 1100, kHeight = 740, kMinWidth = 880, kMinHeight = 600;
// How long quitting waits for the commands under way before it ends anyway.
constexpr double kQuitWaitSeconds = 3.0;

using PageReplyBlock = void (^)(id reply, NSString* error);

// One page call's reply block: called once, on the main thread, with the
// answer's JSON text. A block never called would leave the page's promise
// waiting, so one dropped unanswered is called with an error answer.
class PageReply {
  public:
    explicit PageReply(PageReplyBlock block) : m_block([block copy]) {}
    PageReply(const PageReply&) = delete;
    PageReply& operator=(const PageReply&) = delete;
    ~PageReply() {
        if (m_block == nil)
            return;
        PageReplyBlock block = m_block;
        post_to_main([block] {
            block(ns_text(answer_text(fail("the window gave no answer"))), nil);
            [block release];
        });
    }

    /// Main thread only; `text` is the answer's JSON text.
    void answer(const std::string& text) {
        if (m_block == nil)
            return;
        m_block(ns_text(text), nil);
        [m_block release];
        m_block = nil;
    }

  private:
    PageReplyBlock m_block;
};

} // namespace

class Shell final : public Toolkit {
  public:
    Shell(std::vector<std::string> args, StartRequest start)
        : m_queue(MainQueue::create(post_to_main)), m_host(std::move(args), start, *this) {
        if (const char* shot = std::getenv("VESPERUN_SMOKE_SCREENSHOT"))
            m_smoke_screenshot = shot;
    }

    // The toolkit's side of the host core: from any thread, onto the main queue.
    void emit(std::string_view event, const Json& payload) override {
        m_queue->post([this, script = event_script(event, payload)] { evaluate(script); });
    }
    void end_loop() override {
        m_queue->post([this] { request_terminate(); });
    }
    void show_app_icon(std::string png) override {
        m_queue->post([png = std::move(png)] { apply_dock_icon(png); });
    }
    void run_on_main_thread(std::function<void()> work) override {
        m_queue->post(std::move(work));
    }

    // AppKit's loop runs until the application terminates: the Quit menu, the
    // last window closed, a logout or shutdown, or the launcher's own end
    // (exit_app, restart_app) all go through terminate:, whose delegate
    // methods below finish the shell; terminate: then ends the process.
    int run() {
        @autoreleasepool {
            NSApplication* app = [NSApplication sharedApplication];
            [app setActivationPolicy:NSApplicationActivationPolicyRegular];
            m_delegate = [[VesperunAppDelegate alloc] initWithShell:this];
            [app setDelegate:m_delegate];
            install_default_menu();
            [app run];
        }
        // Only when AppKit gave up before it finished launching.
        std::cerr << "error while running the launcher\n";
        return 1;
    }

    // Once AppKit has finished launching: the setup step, then the window.
    void launched() {
        m_host.setup();
        open_window();
        [NSApp activateIgnoringOtherApps:YES];
    }

    void reopen() { [m_window makeKeyAndOrderFront:nil]; }

    void evaluate(const std::string& script) {
        if (m_view != nil)
            [m_view evaluateJavaScript:ns_text(script) completionHandler:nil];
    }

    /// The smoke test's own end, after the picture: a plain exit.
    void smoke_quit() {
        m_smoke_quit = true;
        request_terminate();
    }

    /// applicationShouldTerminate: the window goes, workers waiting for the
    /// main thread are answered, an update's download is cancelled, and the
    /// pools finish on a thread of their own while AppKit keeps the main
    /// thread's loop running; AppKit is told to go on once they have, or after
    /// a few seconds whatever they do (a command may wait on another program).
    /// Nothing refuses: a logout or shutdown proceeds.
    NSApplicationTerminateReply should_terminate() {
        if (m_terminating)
            return NSTerminateLater;
        m_terminating = true;
        teardown();
        // Without a thread for the wait, the timer below ends it.
        (void)start_activity([this] {
            m_host.join();
            post_to_main([this] { reply_terminate(); });
        });
        post_to_main_after(kQuitWaitSeconds, [this] { reply_terminate(); });
        return NSTerminateLater;
    }

    /// applicationWillTerminate: the last word before AppKit ends the process:
    /// a restart is arranged, an exit code other than 0 ends it here.
    void will_terminate() {
        if (m_smoke_quit)
            return;
        const Ending ending = m_host.ending();
        if (ending.restart) {
            if (const std::string error = platform::restart_self(m_host.args(), ending.program);
                !error.empty())
                std::cerr << "[launcher] " << error << "\n";
        }
        if (ending.code != 0)
            std::exit(ending.code);
    }

    // A call from the page. Whatever it holds, it is answered exactly once
    // through its reply block, on the main thread.
    void on_message(const std::string& text, PageReplyBlock block) {
        // The answer's text is written where the command ran; the main
        // thread only hands it to the page.
        auto pending = std::make_shared<PageReply>(block);
        SendText send = [pending](std::string answer) {
            post_to_main([pending, answer = std::move(answer)] { pending->answer(answer); });
        };
        m_host.call_text(text, m_commands, std::move(send));
    }

  private:
    void open_window() {
        const NSRect frame = NSMakeRect(0, 0, kWidth, kHeight);
        const NSWindowStyleMask style = NSWindowStyleMaskTitled | NSWindowStyleMaskClosable |
                                        NSWindowStyleMaskMiniaturizable |
                                        NSWindowStyleMaskResizable;
        m_window = [[NSWindow alloc] initWithContentRect:frame
                                               styleMask:style
                                                 backing:NSBackingStoreBuffered
                                                   defer:NO];
        [m_window setReleasedWhenClosed:NO];
        [m_window setIdentifier:@"main"];
        [m_window setTitle:@"Vesperun recomp"];
        [m_window setContentMinSize:NSMakeSize(kMinWidth, kMinHeight)];

        m_view = [[WKWebView alloc] initWithFrame:frame configuration:web_configuration()];
        [m_view setAutoresizingMask:NSViewWidthSizable | NSViewHeightSizable];
        m_keeper = [[VesperunPageKeeper alloc] init];
        [m_view setNavigationDelegate:m_keeper];
        [m_view setUIDelegate:m_keeper];
        [m_window setContentView:m_view];
        watch_zoom_keys();
        [m_view loadRequest:[NSURLRequest requestWithURL:[NSURL URLWithString:@(kPageUrl)]]];
        [m_window center];
        [m_window makeKeyAndOrderFront:nil];
    }

    // The page's scheme and the message handler named "vesperun" in the
    // page's own script world.
    WKWebViewConfiguration* web_configuration() {
        WKWebViewConfiguration* config = [[[WKWebViewConfiguration alloc] init] autorelease];
        NSObject<WKURLSchemeHandler>* scheme = new_page_scheme_handler();
        [config setURLSchemeHandler:scheme forURLScheme:@(kPageScheme)];
        [scheme release];
        m_handler = [[VesperunMessageHandler alloc] initWithShell:this];
        [[config userContentController] addScriptMessageHandlerWithReply:m_handler
                                                            contentWorld:[WKContentWorld pageWorld]
                                                                    name:@"vesperun"];
        return config;
    }

    void reply_terminate() {
        if (std::exchange(m_terminate_answered, true))
            return;
        [NSApp replyToApplicationShouldTerminate:YES];
    }

    void request_terminate() {
        if ([NSApp modalWindow] != nil) {
            [NSApp abortModal];
            // Once the panel's loop has unwound.
            post_to_main([this] { request_terminate(); });
            return;
        }
        [NSApp terminate:nil];
    }

    // ⌘ with +, − or 0 zooms the page (WKWebView's page zoom, macOS 11).
    void watch_zoom_keys() {
        m_zoom_monitor = [NSEvent
            addLocalMonitorForEventsMatchingMask:NSEventMaskKeyDown
                                         handler:^NSEvent*(NSEvent* event) {
                                           const auto key = zoom_key(event);
                                           if (!key || m_view == nil || [event window] != m_window)
                                               return event;
                                           [m_view setPageZoom:zoom_after([m_view pageZoom], *key)];
                                           return nil;
                                         }];
    }

    static std::optional<ZoomKey> zoom_key(NSEvent* event) {
        const NSUInteger flags = [event modifierFlags];
        if ((flags & NSEventModifierFlagCommand) == 0 || (flags & NSEventModifierFlagOption) != 0)
            return std::nullopt;
        NSString* text = [event charactersIgnoringModifiers];
        if ([text isEqualToString:@"+"] || [text isEqualToString:@"="])
            return ZoomKey::In;
        if ([text isEqualToString:@"-"] || [text isEqualToString:@"_"])
            return ZoomKey::Out;
        if ([text isEqualToString:@"0"])
            return ZoomKey::Reset;
        return std::nullopt;
    }

    // The application is ending: nothing of the window is reached from now
    // on, and work for the main thread is dropped, so whoever waits for it
    // goes on.
    void teardown() {
        [m_window orderOut:nil];
        if (m_zoom_monitor != nil) {
            [NSEvent removeMonitor:m_zoom_monitor];
            m_zoom_monitor = nil;
        }
        m_host.detach();
        m_queue->close();
        [m_handler detach];
        if (m_view != nil) {
            [m_view setNavigationDelegate:nil];
            [m_view setUIDelegate:nil];
            [[[m_view configuration] userContentController] removeAllScriptMessageHandlers];
            [m_view release];
            m_view = nil;
        }
        [m_keeper release];
        m_keeper = nil;
        [m_handler release];
        m_handler = nil;
        [m_window release];
        m_window = nil;
    }

    // The smoke test's end: the page has started; record the window and leave.
    void page_started() {
        if (m_smoke_screenshot.empty())
            return;
        const NSSize size = [[m_window contentView] frame].size;
        std::cerr << "[launcher] page started in window \"" << utf8_text([m_window identifier])
                  << "\" " << static_cast<int>(size.width) << "x" << static_cast<int>(size.height)
                  << " titled \"" << utf8_text([m_window title]) << "\"\n";
        [m_view takeSnapshotWithConfiguration:nil
                            completionHandler:^(NSImage* image, NSError* error) {
                              save_snapshot(image, error);
                              smoke_quit();
                            }];
    }

    void save_snapshot(NSImage* image, NSError* error) {
        if (image == nil) {
            std::cerr << "[launcher] no snapshot: " << utf8_text([error localizedDescription])
                      << "\n";
            return;
        }
        NSBitmapImageRep* bitmap = [NSBitmapImageRep imageRepWithData:[image TIFFRepresentation]];
        NSData* png = [bitmap representationUsingType:NSBitmapImageFileTypePNG properties:@{}];
        if (png == nil || ![png writeToFile:ns_text(m_smoke_screenshot) atomically:YES])
            std::cerr << "[launcher] no snapshot: the picture could not be written\n";
    }

    std::shared_ptr<MainQueue> m_queue;
    HostCore m_host;
    MacShellCommands m_commands{[this] { return m_window; }, [this] { page_started(); }};
    VesperunAppDelegate* m_delegate = nil;
    VesperunMessageHandler* m_handler = nil;
    VesperunPageKeeper* m_keeper = nil;
    NSWindow* m_window = nil;
    WKWebView* m_view = nil;
    id m_zoom_monitor = nil;
    std::string m_smoke_screenshot;
    bool m_smoke_quit = false;
    bool m_terminating = false;
    bool m_terminate_answered = false;
};

} // namespace shell

@implementation VesperunAppDelegate

- (instancetype)initWithShell:(shell::Shell*)shell {
    if ((self = [super init]))
        _shell = shell;
    return self;
}

- (void)applicationDidFinishLaunching:(NSNotification*)notification {
    (void)notification;
    _shell->launched();
}

- (BOOL)applicationShouldTerminateAfterLastWindowClosed:(NSApplication*)sender {
    (void)sender;
    return YES;
}

// Every way out (Quit, the Dock, the last window closed, logout, shutdown,
// the launcher's own end) finishes the shell in order, then terminates.
- (NSApplicationTerminateReply)applicationShouldTerminate:(NSApplication*)sender {
    (void)sender;
    return _shell->should_terminate();
}

- (void)applicationWillTerminate:(NSNotification*)notification {
    (void)notification;
    _shell->will_terminate();
}

// The window's state is ours to restore (there is none to restore): the
// secure coding AppKit asks of apps that say so.
- (BOOL)applicationSupportsSecureRestorableState:(NSApplication*)app {
    (void)app;
    return YES;
}

- (BOOL)applicationShouldHandleReopen:(NSApplication*)sender hasVisibleWindows:(BOOL)visible {
    (void)sender;
    if (!visible)
        _shell->reopen();
    return YES;
}

@end

@implementation VesperunPageKeeper

- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationAction:(WKNavigationAction*)navigationAction
                    decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler {
    (void)webView;
    const std::string url =
        shell::utf8_text([[[navigationAction request] URL] absoluteString]);
    if (shell::page_may_load(url)) {
        decisionHandler(WKNavigationActionPolicyAllow);
        return;
    }
    std::cerr << "[launcher] the window stays on its page instead of loading " << url << "\n";
    decisionHandler(WKNavigationActionPolicyCancel);
}

- (void)webViewWebContentProcessDidTerminate:(WKWebView*)webView {
    std::cerr << "[launcher] the page's web process ended; loading the page again\n";
    [webView loadRequest:[NSURLRequest requestWithURL:[NSURL URLWithString:@(shell::kPageUrl)]]];
}

- (WKWebView*)webView:(WKWebView*)webView
    createWebViewWithConfiguration:(WKWebViewConfiguration*)configuration
               forNavigationAction:(WKNavigationAction*)navigationAction
                    windowFeatures:(WKWindowFeatures*)windowFeatures {
    (void)webView;
    (void)configuration;
    (void)navigationAction;
    (void)windowFeatures;
    return nil;
}

@end

@implementation VesperunMessageHandler

- (instancetype)initWithShell:(shell::Shell*)shell {
    if ((self = [super init]))
        _shell = shell;
    return self;
}

- (void)detach {
    _shell = nullptr;
}

- (void)userContentController:(WKUserContentController*)controller
      didReceiveScriptMessage:(WKScriptMessage*)message
                 replyHandler:(void (^)(id reply, NSString* error))replyHandler {
    (void)controller;
    id body = [message body];
    const std::string text =
        [body isKindOfClass:[NSString class]] ? shell::utf8_text(static_cast<NSString*>(body)) : "";
    if (_shell == nullptr) {
        replyHandler(shell::ns_text(answer_text(fail("the window is closing"))), nil);
        return;
    }
    _shell->on_message(text, replyHandler);
}

@end

int run_window_mode(const std::vector<std::string>& args, const Mode& mode) {
    const StartRequest start = accept_game_arg(mode);
    shell::Shell shell(args, start);
    return shell.run();
}
