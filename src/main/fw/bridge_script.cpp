/*
 * Generates the page scripts of the native bridge. bridge_script joins fixed script pieces into
 * one immediately invoked function. It adds a guard that stops outside the window's own top-level
 * page, the message-handler lookup and the invoke core. The listen and drag pieces are added only
 * when the window holds those permissions, and a frozen global is published last. event_script
 * builds the call that delivers an event to listeners registered by the listen piece. Every text
 * embedded from the native side is written as an ASCII-only JSON string literal.
 */
#include "fw/bridge_script.h"

#include <nlohmann/json.hpp>

namespace morvi::fw {
namespace {

// The global belongs to the window's own page in its top frame only: a page that got here some
// other way gets nothing, and the message handler is taken before any page script runs. A
// fragment only moves within the page.
constexpr char kGuard[] = R"js(
  if (window.top !== window || window.location.href.split('#')[0] !== ownPage) {
    return;
  }
  const port = window.webkit && window.webkit.messageHandlers &&
               window.webkit.messageHandlers.)js";

// Starts with ";" because kGuard ends mid-expression and the handler name spliced in between
// completes it.
constexpr char kCore[] = R"js(;
  if (!port) {
    return;
  }
  const post = port.postMessage.bind(port);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  // A lone surrogate cannot cross to the native side as text; the name would arrive altered.
  const loneSurrogate = /\p{Cs}/u;
  // The native side answers every message with one JSON text, so values keep their key order
  // and errors arrive as the plain text.
  const unpack = (text) => {
    const envelope = parse(text);
    if (Object.prototype.hasOwnProperty.call(envelope, 'error')) {
      throw envelope.error;
    }
    return envelope.value;
  };
  const api = {
    invoke(name, args) {
      let message;
      try {
        const command = String(name);
        if (loneSurrogate.test(command)) {
          return Promise.reject('command name is not valid text');
        }
        // The name travels as JSON text: pure ASCII, so nothing in it can be cut or replaced.
        message = {kind: 'invoke', secret, name: stringify(command),
                   args: stringify(args === undefined ? {} : args)};
      } catch (failure) {
        return Promise.reject(String(failure && failure.message ? failure.message : failure));
      }
      return post(message).then(unpack);
    },
  };
)js";

// Dispatch loops over a copy of the set, so a handler that unsubscribes during delivery does not
// disturb it, and a handler that throws does not stop the others. The global is defined without
// writable or configurable, so page script cannot replace it.
constexpr char kListen[] = R"js(
  const listeners = new Map();
  api.listen = (event, handler) => {
    const name = String(event);
    const entry = (payload) => handler(payload);
    if (!listeners.has(name)) {
      listeners.set(name, new Set());
    }
    listeners.get(name).add(entry);
    return () => {
      const entries = listeners.get(name);
      if (entries) {
        entries.delete(entry);
      }
    };
  };
  Object.defineProperty(window, '__MORVI_EVENT__', {
    value: (event, text) => {
      const entries = listeners.get(event);
      if (!entries) {
        return;
      }
      const payload = parse(text);
      for (const entry of [...entries]) {
        try {
          entry(payload);
        } catch (failure) {
          console.error(failure);
        }
      }
    },
  });
)js";

constexpr char kDrag[] = R"js(
  api.startDragging = () => post({kind: 'drag', secret}).then(unpack);
)js";

// Added last, after the optional pieces have put their methods on api, because freezing blocks any
// later additions.
constexpr char kPublish[] = R"js(
  Object.defineProperty(window, '__MORVI__', {value: Object.freeze(api)});
)js";

}  // namespace

std::string bridge_script(const std::string& own_page, bool may_listen, bool may_drag,
                          const std::string& secret) {
    std::string script = "(() => {\n  'use strict';\n";
    // ensure_ascii escapes every non-ASCII character. With the default strict handler, invalid
    // UTF-8 in own_page or secret makes dump throw.
    script += "  const ownPage = " + nlohmann::json(own_page).dump(-1, ' ', true) + ";";
    script += kGuard;
    script += kBridgeHandler;
    script += kCore;
    script += "  const secret = " + nlohmann::json(secret).dump(-1, ' ', true) + ";\n";
    // A window without the permission gets no listen or startDragging member at all, rather than
    // one that refuses.
    if (may_listen) {
        script += kListen;
    }
    if (may_drag) {
        script += kDrag;
    }
    script += kPublish;
    script += "})();\n";
    return script;
}

std::string event_script(const std::string& event, const std::string& payload_json) {
    // Both travel as ASCII-only JSON string literals, which are valid script string literals.
    const auto literal = [](const std::string& text) {
        // The replace handler turns invalid UTF-8 into U+FFFD instead of throwing, so an event
        // with bad bytes is still delivered.
        return nlohmann::json(text).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    };
    // The payload goes as a string that the page parses, so it must already be JSON text. The &&
    // skips the call on a page that has no listener global.
    return "window.__MORVI_EVENT__ && window.__MORVI_EVENT__(" + literal(event) + ", " +
           literal(payload_json) + ");";
}

}  // namespace morvi::fw
