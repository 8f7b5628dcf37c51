#pragma once

#include <string>

#include <webkit2/webkit2.h>

#include "fw/page_policy.h"
#include "fw/window_options.h"

namespace morvi::fw {

// One web context for every window: local storage and the other web data live under data_dir,
// the caches under cache_dir (without a data_dir nothing is written: the data lasts for this run
// only), the asset scheme answers from the resources under asset_root, every asset with the
// content security policy, and every download is cancelled.
WebKitWebContext* create_web_context(const std::string& asset_root, const std::string& data_dir,
                                     const std::string& cache_dir);

// A fresh random secret for one web view's bridge, as text.
std::string new_page_secret();

// A web view that shows only its own page (options.page, see page_policy.h): that page gets the
// bridge script (see bridge_script.h) with the secret and talks through the bridge's message
// handler; every navigation elsewhere is refused, and no other window opens. Where GL draws in
// software it draws an opaque page without compositing. Floating reference, like any new widget.
WebKitWebView* create_web_view(WebKitWebContext* context, const WindowOptions& options,
                               bool may_listen, bool may_drag, const std::string& secret,
                               bool software_gl);

}  // namespace morvi::fw
