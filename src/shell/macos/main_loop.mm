// Work for the main thread goes through the main dispatch queue, which AppKit
// drains in every run-loop mode its panels and sheets use.
#include "shell/macos/shell.hpp"

#include <dispatch/dispatch.h>

#include <memory>

namespace shell {

namespace {

void run_posted(void* context) {
    std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(context));
    @autoreleasepool {
        (*work)();
    }
}

} // namespace

void post_to_main(std::function<void()> work) {
    dispatch_async_f(dispatch_get_main_queue(), new std::function<void()>(std::move(work)),
                     run_posted);
}

void post_to_main_after(double seconds, std::function<void()> work) {
    const auto delay = static_cast<long long>(seconds * 1e9);
    dispatch_after_f(dispatch_time(DISPATCH_TIME_NOW, delay), dispatch_get_main_queue(),
                     new std::function<void()>(std::move(work)), run_posted);
}

NSString* ns_text(const std::string& text) {
    NSString* out = [[[NSString alloc] initWithBytes:text.data()
                                              length:text.size()
                                            encoding:NSUTF8StringEncoding] autorelease];
    return out != nil ? out : @"";
}

std::string utf8_text(NSString* text) {
    const char* bytes = text != nil ? [text UTF8String] : nullptr;
    return bytes != nullptr ? std::string(bytes) : std::string();
}

} // namespace shell
