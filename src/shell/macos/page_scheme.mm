// The page is served from memory through WebKit's custom-scheme hook, each
// file with its real media type (a module script served as anything but
// JavaScript does not run) and a real 404 for a missing file. Every task is
// answered in full when it starts, so there is nothing to stop later.
#include "app/page.hpp"
#include "shell/macos/shell.hpp"

@interface VesperunPageScheme : NSObject <WKURLSchemeHandler>
@end

@implementation VesperunPageScheme

- (void)webView:(WKWebView*)webView startURLSchemeTask:(id<WKURLSchemeTask>)task {
    (void)webView;
    NSURL* url = [[task request] URL];
    const auto file = page::find(shell::utf8_text([url path]));
    NSData* body = nil;
    NSString* type = @"text/plain";
    NSInteger status = 404;
    if (file) {
        // The page's files live for the whole process; WebKit reads them in place.
        body = [NSData dataWithBytesNoCopy:const_cast<uint8_t*>(file->data.data())
                                    length:file->data.size()
                              freeWhenDone:NO];
        type = shell::ns_text(std::string(page::mime_type(file->path)));
        status = 200;
    } else {
        body = [@"not found" dataUsingEncoding:NSUTF8StringEncoding];
    }
    NSDictionary* headers = @{
        @"Content-Type" : type,
        @"Content-Length" : [NSString stringWithFormat:@"%lu", (unsigned long)[body length]],
    };
    NSHTTPURLResponse* response = [[NSHTTPURLResponse alloc] initWithURL:url
                                                              statusCode:status
                                                             HTTPVersion:@"HTTP/1.1"
                                                            headerFields:headers];
    [task didReceiveResponse:response];
    [response release];
    [task didReceiveData:body];
    [task didFinish];
}

- (void)webView:(WKWebView*)webView stopURLSchemeTask:(id<WKURLSchemeTask>)task {
    (void)webView;
    (void)task;
}

@end

namespace shell {

NSObject<WKURLSchemeHandler>* new_page_scheme_handler() {
    return [[VesperunPageScheme alloc] init];
}

} // namespace shell
