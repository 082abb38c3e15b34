/*
 * Hands work to the GTK main loop as a one-shot idle source that owns the heap-held function until
 * removal deletes it.
 */
#include "shell/gtk/shell.hpp"

namespace shell {
namespace {

gboolean run_once(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void destroy(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

} // namespace

void post_to_main(std::function<void()> work) {
    g_idle_add_full(G_PRIORITY_DEFAULT, run_once, new std::function<void()>(std::move(work)),
                    destroy);
}

} // namespace shell
