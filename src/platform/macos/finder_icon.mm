// The .app's custom Finder icon. NSWorkspace writes it as the bundle's
// "Icon\r" file and marks the folder as having a custom icon; a nil image
// takes both away. AppKit: main thread only.
#include "platform/finder_icon.hpp"

#include "app/files.hpp"
#include "app/text.hpp"

#import <AppKit/AppKit.h>

namespace fs = std::filesystem;

namespace platform {
namespace {

// The composed icon is a 1024 × 1024 PNG; anything far larger is not one.
constexpr uint64_t kMaxIconBytes = 64u << 20;

std::string refused(const fs::path& bundle) {
    return path_text(bundle) +
           ": macOS did not change the icon (is the app in a folder you can write to?)";
}

} // namespace

bool has_finder_icon(const fs::path& bundle) {
    return is_file(bundle / "Icon\r");
}

Result<void> set_finder_icon(const fs::path& bundle, const std::optional<fs::path>& icon) {
    @autoreleasepool {
        NSImage* image = nil;
        if (icon) {
            const std::string png = TRY(read_file(*icon, kMaxIconBytes));
            NSData* bytes = [NSData dataWithBytes:png.data() length:png.size()];
            image = [[[NSImage alloc] initWithData:bytes] autorelease];
            if (image == nil)
                return fail(refused(bundle));
        }
        NSString* path = [[NSFileManager defaultManager]
            stringWithFileSystemRepresentation:bundle.c_str()
                                        length:bundle.native().size()];
        if (![[NSWorkspace sharedWorkspace] setIcon:image forFile:path options:0])
            return fail(refused(bundle));
        return {};
    }
}

} // namespace platform
