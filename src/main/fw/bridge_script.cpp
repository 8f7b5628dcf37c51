#include "fw/bridge_script.h"

#include <nlohmann/json.hpp>

namespace morvi::fw {
namespace {

constexpr char kCore[] = R"js(
  // The native side answers every message with one JSON text, so values keep their key order
  // and errors arrive as the plain text.
  const unpack = (text) => {
    const envelope = JSON.parse(text);
    if (Object.prototype.hasOwnProperty.call(envelope, 'error')) {
      throw envelope.error;
    }
    return envelope.value;
  };
  const api = {
    invoke(name, args) {
      let text;
      try {
        text = JSON.stringify(args === undefined ? {} : args);
      } catch (failure) {
        return Promise.reject(String(failure && failure.message ? failure.message : failure));
      }
      return port.postMessage({kind: 'invoke', name: String(name), args: text}).then(unpack);
    },
  };
)js";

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
      const payload = JSON.parse(text);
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
  api.startDragging = () => port.postMessage({kind: 'drag'}).then(unpack);
)js";

constexpr char kPublish[] = R"js(
  Object.defineProperty(window, '__MORVI__', {value: Object.freeze(api)});
)js";

}  // namespace

std::string bridge_script(bool may_listen, bool may_drag) {
    std::string script = "(() => {\n  'use strict';\n  const port = window.webkit.messageHandlers.";
    script += kBridgeHandler;
    script += ";";
    script += kCore;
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
        return nlohmann::json(text).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    };
    return "window.__MORVI_EVENT__ && window.__MORVI_EVENT__(" + literal(event) + ", " +
           literal(payload_json) + ");";
}

}  // namespace morvi::fw
