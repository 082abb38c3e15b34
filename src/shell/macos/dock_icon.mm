// The application's icon in the Dock follows the composed game icon.
#include "shell/macos/shell.hpp"

#include <iostream>

namespace shell {

void apply_dock_icon(const std::string& png) {
    if (png.empty()) {
        [NSApp setApplicationIconImage:nil];
        return;
    }
    NSData* bytes = [NSData dataWithBytes:png.data() length:png.size()];
    NSImage* image = [[NSImage alloc] initWithData:bytes];
    if (image == nil) {
        std::cerr << "[launcher] app icon: AppKit could not read the composed image\n";
        return;
    }
    [NSApp setApplicationIconImage:image];
    [image release];
}

} // namespace shell
