#pragma once

#include <optional>
#include <string>
#include <string_view>

// What the application's pages may reach and who may talk to the application through them.
// The pages are the application's own: they load nothing from outside its scheme, each window
// shows only its own page, and only that page's top frame holds the page global that sends
// commands.
namespace morvi::fw {

// URI scheme under which the embedded asset set is served: "morvi://localhost/<key>".
inline constexpr char kAssetScheme[] = "morvi";

// Sent with every asset. Scripts, style sheets, fonts and frames come from the application's
// scheme only, images also as inline data (the camera preview arrives as a data: URL); no
// connection of any kind, no plug-ins, workers, forms or base address. Inline scripts and
// styles are refused too: the pages carry none.
inline constexpr char kContentSecurityPolicy[] =
    "default-src 'none'; script-src morvi:; style-src morvi:; font-src morvi:; "
    "img-src morvi: data:; frame-src morvi:; connect-src 'none'; media-src 'none'; "
    "object-src 'none'; worker-src 'none'; manifest-src 'none'; form-action 'none'; "
    "base-uri 'none'";

// The address at which a window shows its page, e.g. "morvi://localhost/index.html".
std::string page_uri(const std::string& page);

// True when the address is the window's own page (`page` as in page_uri): exactly its address,
// or that address with a fragment, which only moves within the page. Anything else is another
// place: another host, user or port, another page of the set, a missing or empty path, a query,
// another scheme.
bool is_own_page(std::string_view uri, const std::string& page);

// The command name of a page's call, which crosses as a JSON string text so that nothing is lost
// on the way. Nothing when the text is not one well-formed JSON string (a lone surrogate escape
// included) or the name holds a NUL.
std::optional<std::string> command_name(std::string_view name_json);

// Compares the secrets in time that does not depend on where they differ.
bool same_secret(std::string_view presented, std::string_view expected);

}  // namespace morvi::fw
