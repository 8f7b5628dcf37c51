/*
 * Keeps a reply and its JavaScript context referenced for `answer`. The destructor hands their
 * release to the default main context through g_main_context_invoke. That runs at once on the
 * thread that owns that context, and is queued there otherwise.
 */
#include "fw/gtk/page_reply.h"

namespace morvi::fw {
namespace {

// Carries both pointers to the release, because the PageReply itself is gone by the time it runs.
struct Held {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
};

gboolean release(gpointer data) {
    const Held* held = static_cast<Held*>(data);
    webkit_script_message_reply_unref(held->reply);
    g_object_unref(held->context);
    delete held;
    // The release runs once and its source is then removed.
    return G_SOURCE_REMOVE;
}

}  // namespace

PageReply::PageReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)),
      context_(JSC_CONTEXT(g_object_ref(context))) {}

PageReply::~PageReply() {
    g_main_context_invoke(nullptr, release, new Held{reply_, context_});
}

void PageReply::answer(const std::string& envelope) {
    JSCValue* value = jsc_value_new_string(context_, envelope.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
}

}  // namespace morvi::fw
