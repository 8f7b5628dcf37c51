#pragma once

#include <string>

#include <webkit2/webkit2.h>

#include "fw/window_options.h"

namespace morvi::fw {

// URI scheme under which the embedded asset set is served: "morvi://localhost/<key>".
inline constexpr char kAssetScheme[] = "morvi";

std::string page_uri(const std::string& page);
bool is_asset_uri(const char* uri);

// One web context for every window: local storage and the other web data live under data_dir,
// and the asset scheme answers from the resources under asset_root.
WebKitWebContext* create_web_context(const std::string& asset_root, const std::string& data_dir);

// A web view whose pages get the bridge script (see bridge_script.h) and talk through the
// bridge's message handler. Floating reference, like any new widget.
WebKitWebView* create_web_view(WebKitWebContext* context, const WindowOptions& options,
                               bool may_listen, bool may_drag);

}  // namespace morvi::fw
