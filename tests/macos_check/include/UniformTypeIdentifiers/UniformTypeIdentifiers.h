// Check only, never used by a real build: the part of Apple's
// UniformTypeIdentifiers framework (macOS 11) the file dialogs call.
#pragma once
#import <Foundation/Foundation.h>

// @interface UTType : NSObject <NSCopying, NSSecureCoding>
//   + (nullable UTType *)typeWithFilenameExtension:(NSString *)filenameExtension;
@interface UTType : NSObject <NSCopying>
+ (UTType*)typeWithFilenameExtension:(NSString*)filenameExtension;
@end
