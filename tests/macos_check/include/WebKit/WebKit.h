// Check only, never used by a real build: the WebKit classes and protocols
// the macOS window calls, declared as Apple's WebKit documentation gives
// them, so that the macOS sources can be compiled against GNUstep here.
#pragma once
#import <AppKit/AppKit.h>

@class WKWebView;
@class WKNavigation;

// @protocol WKURLSchemeTask <NSObject>
//   @property(nonatomic, readonly, copy) NSURLRequest *request;
//   - (void)didReceiveResponse:(NSURLResponse *)response;
//   - (void)didReceiveData:(NSData *)data;
//   - (void)didFinish;
//   - (void)didFailWithError:(NSError *)error;
@protocol WKURLSchemeTask <NSObject>
@property(nonatomic, readonly, copy) NSURLRequest* request;
- (void)didReceiveResponse:(NSURLResponse*)response;
- (void)didReceiveData:(NSData*)data;
- (void)didFinish;
- (void)didFailWithError:(NSError*)error;
@end

// @protocol WKURLSchemeHandler <NSObject>
//   - (void)webView:(WKWebView *)webView startURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask;
//   - (void)webView:(WKWebView *)webView stopURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask;
@protocol WKURLSchemeHandler <NSObject>
- (void)webView:(WKWebView*)webView startURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask;
- (void)webView:(WKWebView*)webView stopURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask;
@end

// @interface WKScriptMessage : NSObject
//   @property(nonatomic, readonly, copy) id body;
//   @property(nonatomic, readonly, copy) NSString *name;
@interface WKScriptMessage : NSObject
@property(nonatomic, readonly, copy) id body;
@property(nonatomic, readonly, copy) NSString* name;
@end

@class WKUserContentController;

// @protocol WKScriptMessageHandlerWithReply <NSObject> (macOS 11)
//   - (void)userContentController:(WKUserContentController *)userContentController
//         didReceiveScriptMessage:(WKScriptMessage *)message
//                    replyHandler:(void (^)(id reply, NSString *errorMessage))replyHandler;
@protocol WKScriptMessageHandlerWithReply <NSObject>
- (void)userContentController:(WKUserContentController*)userContentController
      didReceiveScriptMessage:(WKScriptMessage*)message
                 replyHandler:(void (^)(id reply, NSString* errorMessage))replyHandler;
@end

// @interface WKContentWorld : NSObject (macOS 11)
//   @property(class, nonatomic, readonly) WKContentWorld *pageWorld;
@interface WKContentWorld : NSObject
+ (WKContentWorld*)pageWorld;
@end

// @interface WKUserContentController : NSObject
//   - (void)addScriptMessageHandlerWithReply:(id<WKScriptMessageHandlerWithReply>)scriptMessageHandlerWithReply
//                               contentWorld:(WKContentWorld *)world
//                                       name:(NSString *)name;   (macOS 11)
//   - (void)removeAllScriptMessageHandlers;                      (macOS 11)
@interface WKUserContentController : NSObject
- (void)addScriptMessageHandlerWithReply:(id<WKScriptMessageHandlerWithReply>)handler
                            contentWorld:(WKContentWorld*)world
                                    name:(NSString*)name;
- (void)removeAllScriptMessageHandlers;
@end

// @interface WKWebViewConfiguration : NSObject <NSCoding, NSCopying>
//   @property(nonatomic, strong) WKUserContentController *userContentController;
//   - (void)setURLSchemeHandler:(id<WKURLSchemeHandler>)urlSchemeHandler
//                  forURLScheme:(NSString *)urlScheme;            (macOS 10.13)
@interface WKWebViewConfiguration : NSObject <NSCopying>
@property(nonatomic, retain) WKUserContentController* userContentController;
- (void)setURLSchemeHandler:(id<WKURLSchemeHandler>)urlSchemeHandler
               forURLScheme:(NSString*)urlScheme;
@end

// @interface WKSnapshotConfiguration : NSObject <NSCopying>   (macOS 10.15)
@interface WKSnapshotConfiguration : NSObject <NSCopying>
@end

// @interface WKNavigationAction : NSObject
//   @property(nonatomic, readonly, copy) NSURLRequest *request;
@interface WKNavigationAction : NSObject
@property(nonatomic, readonly, copy) NSURLRequest* request;
@end

// typedef NS_ENUM(NSInteger, WKNavigationActionPolicy) {
//     WKNavigationActionPolicyCancel, WKNavigationActionPolicyAllow, ... };
typedef NS_ENUM(NSInteger, WKNavigationActionPolicy) {
    WKNavigationActionPolicyCancel,
    WKNavigationActionPolicyAllow,
};

@class WKWebView;

// @protocol WKNavigationDelegate <NSObject>
//   @optional
//   - (void)webView:(WKWebView *)webView
//       decidePolicyForNavigationAction:(WKNavigationAction *)navigationAction
//                       decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler;
//   - (void)webViewWebContentProcessDidTerminate:(WKWebView *)webView;   (macOS 10.11)
@protocol WKNavigationDelegate <NSObject>
@optional
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationAction:(WKNavigationAction*)navigationAction
                    decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler;
- (void)webViewWebContentProcessDidTerminate:(WKWebView*)webView;
@end

// @interface WKWindowFeatures : NSObject
@interface WKWindowFeatures : NSObject
@end

// @protocol WKUIDelegate <NSObject>
//   @optional
//   - (WKWebView *)webView:(WKWebView *)webView
//       createWebViewWithConfiguration:(WKWebViewConfiguration *)configuration
//                  forNavigationAction:(WKNavigationAction *)navigationAction
//                       windowFeatures:(WKWindowFeatures *)windowFeatures;
@protocol WKUIDelegate <NSObject>
@optional
- (WKWebView*)webView:(WKWebView*)webView
    createWebViewWithConfiguration:(WKWebViewConfiguration*)configuration
               forNavigationAction:(WKNavigationAction*)navigationAction
                    windowFeatures:(WKWindowFeatures*)windowFeatures;
@end

// @interface WKWebView : NSView
//   @property(nonatomic, weak) id<WKNavigationDelegate> navigationDelegate;
//   @property(nonatomic, weak) id<WKUIDelegate> UIDelegate;
//   - (instancetype)initWithFrame:(CGRect)frame configuration:(WKWebViewConfiguration *)configuration;
//   @property(nonatomic, readonly, copy) WKWebViewConfiguration *configuration;
//   - (WKNavigation *)loadRequest:(NSURLRequest *)request;
//   - (void)evaluateJavaScript:(NSString *)javaScriptString
//            completionHandler:(void (^)(id, NSError *error))completionHandler;
//   - (void)takeSnapshotWithConfiguration:(WKSnapshotConfiguration *)snapshotConfiguration
//                       completionHandler:(void (^)(NSImage *snapshotImage, NSError *error))completionHandler;
//   @property(nonatomic) CGFloat pageZoom;   (macOS 11.0)
// (CGRect and NSRect are one type on macOS.)
@interface WKWebView : NSView
- (instancetype)initWithFrame:(NSRect)frame configuration:(WKWebViewConfiguration*)configuration;
@property(nonatomic, readonly, copy) WKWebViewConfiguration* configuration;
@property(nonatomic, assign) id<WKNavigationDelegate> navigationDelegate;
@property(nonatomic, assign) id<WKUIDelegate> UIDelegate;
- (WKNavigation*)loadRequest:(NSURLRequest*)request;
- (void)evaluateJavaScript:(NSString*)javaScriptString
         completionHandler:(void (^)(id result, NSError* error))completionHandler;
- (void)takeSnapshotWithConfiguration:(WKSnapshotConfiguration*)snapshotConfiguration
                    completionHandler:(void (^)(NSImage* snapshotImage,
                                                NSError* error))completionHandler;
@property(nonatomic) CGFloat pageZoom;
@end
