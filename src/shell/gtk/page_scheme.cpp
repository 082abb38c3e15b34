// The page is served from memory through a custom URI scheme, each file with
// its real media type (a module script served as anything but JavaScript does
// not run) and a real 404 for a missing file.
#include "app/page.hpp"
#include "shell/gtk/shell.hpp"

namespace shell {
namespace {

void finish(WebKitURISchemeRequest* request, const void* data, size_t size, guint status,
            const char* type) {
    GInputStream* stream =
        g_memory_input_stream_new_from_data(data, static_cast<gssize>(size), nullptr);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_status(response, status, nullptr);
    webkit_uri_scheme_response_set_content_type(response, type);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

void serve(WebKitURISchemeRequest* request, gpointer) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    const auto file = page::find(path ? path : "");
    if (!file) {
        static constexpr char kMissing[] = "not found";
        finish(request, kMissing, sizeof kMissing - 1, 404, "text/plain");
        return;
    }
    const std::string type(page::mime_type(file->path));
    finish(request, file->data.data(), file->data.size(), 200, type.c_str());
}

} // namespace

void register_page_scheme(WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, "vesperun", serve, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "vesperun");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "vesperun");
}

} // namespace shell
