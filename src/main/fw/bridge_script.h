#pragma once

#include <string>

namespace morvi::fw {

// Name of the WebKit script message handler the bridge talks through.
inline constexpr char kBridgeHandler[] = "morvi";

// The script added to the top frame of every page before its own scripts. In the window's own
// page, at the address own_page (a fragment aside), it defines the page global window.__MORVI__;
// anywhere else it does nothing. Its messages carry the secret, which the native side checks: a
// frame that reaches the message handler some other way cannot make a call. The global has:
//   invoke(name, args) -> Promise: resolves with the command's value, rejects with its error text;
//     a name that is not well-formed text (a lone surrogate) is refused without a call;
//   listen(event, handler) -> unlisten function, when the window may listen to events; the
//     handler receives the event's payload;
//   startDragging() -> Promise, when the window may be dragged: moves the window with the mouse
//     button that is held down.
// Nothing in it creates, shows, hides, moves or closes a window.
std::string bridge_script(const std::string& own_page, bool may_listen, bool may_drag,
                          const std::string& secret);

// Evaluated in a page to hand it one event.
std::string event_script(const std::string& event, const std::string& payload_json);

}  // namespace morvi::fw
