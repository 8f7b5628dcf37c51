#pragma once

#include <string>

#include <webkit2/webkit2.h>

namespace morvi::fw {

// A page's pending reply, holding WebKit's and JavaScriptCore's objects until the answer is ready.
//
// The release rule, for every place that holds a reply: those objects are released on the UI
// thread only, while the last owner may drop the reply on any thread.
// - The UI thread drops it once it has answered, or at once when it refuses the message.
// - A page command run on a worker carries the reply with its answer to the UI thread; once the
//   application is ending the UI queue has closed and refuses that answer, and the reply is
//   dropped on the worker (Host::invoke_command, Host::end_run).
// - Dropped on another thread, the release is handed to the main context and runs on the thread
//   that owns it. The UI thread holds the main context from the start of the run to the end of
//   the teardown (GtkHost::run_loop, GtkHost::teardown), so no other thread can ever take it and
//   run a release itself, also not between the loop's end, the queue's close and the teardown's
//   wait for the workers, which turns the context and so runs the releases handed to it.
// - A reply dropped after the teardown, by a worker still running when the process ends, is never
//   released.
class PageReply {
  public:
    PageReply(WebKitScriptMessageReply* reply, JSCContext* context);
    ~PageReply();
    PageReply(const PageReply&) = delete;
    PageReply& operator=(const PageReply&) = delete;

    // On the UI thread.
    void answer(const std::string& envelope);

  private:
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
};

}  // namespace morvi::fw
