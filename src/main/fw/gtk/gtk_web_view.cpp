#include "fw/gtk/gtk_web_view.h"

#include <sys/random.h>

#include <array>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "fw/asset_path.h"
#include "fw/bridge_script.h"

namespace morvi::fw {
namespace {

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
    const std::string& root = *static_cast<const std::string*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    const std::optional<std::string> key =
        resolve_asset(path == nullptr ? "" : path, [&root](const std::string& candidate) {
            return g_resources_get_info((root + candidate).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE,
                                        nullptr, nullptr, nullptr) != FALSE;
        });
    GBytes* bytes =
        key ? g_resources_lookup_data((root + *key).c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr)
            : nullptr;
    if (bytes == nullptr) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no asset for %s", path);
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_content_type(response, std::string(media_type(*key)).c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// The view stays on its own page: every navigation elsewhere is refused, in the top frame and in
// any frame (WebKit does not tell them apart here), and no page opens a window.
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                       WebKitPolicyDecisionType type, gpointer page) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri == nullptr || !is_own_page(uri, *static_cast<const std::string*>(page))) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    return FALSE;
}

// The pages are the application's own and save nothing through the browser: a download (a link
// with "download", even to the page itself) would write a file the user never asked for.
void cancel_download(WebKitWebContext*, WebKitDownload* download, gpointer) {
    webkit_download_cancel(download);
}

void free_root(gpointer data) {
    delete static_cast<std::string*>(data);
}

void free_page(gpointer data, GClosure*) {
    delete static_cast<std::string*>(data);
}

// Without this WebKit slows a hidden page's timers to about one a second and suspends its CSS
// animations; the pages poll and animate while their windows are hidden.
void keep_hidden_page_running(WebKitSettings* settings) {
    constexpr std::string_view kThrottles[] = {"HiddenPageDOMTimerThrottling",
                                               "HiddenPageCSSAnimationSuspension"};
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        const std::string_view id = webkit_feature_get_identifier(feature);
        for (const std::string_view throttle : kThrottles) {
            if (id == throttle) {
                webkit_settings_set_feature_enabled(settings, feature, FALSE);
            }
        }
    }
    webkit_feature_list_unref(features);
}

}  // namespace

std::string new_page_secret() {
    std::array<unsigned char, 16> bytes{};
    if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("no random bytes for the page bridge");
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string secret;
    for (const unsigned char byte : bytes) {
        secret += kDigits[byte >> 4];
        secret += kDigits[byte & 0xF];
    }
    return secret;
}

WebKitWebContext* create_web_context(const std::string& asset_root, const std::string& data_dir,
                                     const std::string& cache_dir) {
    WebKitWebsiteDataManager* data =
        data_dir.empty()
            ? webkit_website_data_manager_new_ephemeral()
            : webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                              "base-cache-directory", cache_dir.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    webkit_web_context_register_uri_scheme(context, kAssetScheme, serve_asset,
                                           new std::string(asset_root), free_root);
    g_signal_connect(context, "download-started", G_CALLBACK(cancel_download), nullptr);
    // A secure origin keeps local storage and the other secure-context features available.
    webkit_security_manager_register_uri_scheme_as_secure(
        webkit_web_context_get_security_manager(context), kAssetScheme);
    return context;
}

WebKitWebView* create_web_view(WebKitWebContext* context, const WindowOptions& options,
                               bool may_listen, bool may_drag, const std::string& secret,
                               bool software_gl) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitUserScript* bridge = webkit_user_script_new(
        bridge_script(page_uri(options.page), may_listen, may_drag, secret).c_str(),
        WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
        nullptr);
    webkit_user_content_manager_add_script(content, bridge);
    webkit_user_script_unref(bridge);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler,
                                                                           nullptr);
    WebKitSettings* settings = webkit_settings_new();
    if (!options.background_throttling) {
        keep_hidden_page_running(settings);
    }
    if (software_gl && !options.transparent) {
        // Compositing in software redraws and copies the whole window at every display frame
        // while anything moves: the breathing ring alone took most of a core. Drawn without it,
        // only what changed is painted. A transparent page keeps compositing: drawn without it,
        // each paint lands on the last one instead of on a clear window.
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", content, "settings", settings,
                                              nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    g_signal_connect_data(view, "decide-policy", G_CALLBACK(decide_policy),
                          new std::string(options.page), free_page, GConnectFlags{});
    if (options.transparent) {
        const GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(view, &clear);
    }
    return view;
}

}  // namespace morvi::fw
