#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace morvi::fw {

struct CommandCall {
    std::string window;  // label of the calling window
    std::string args;    // JSON text of the page's argument object
};

// A command's answer: the JSON text of its value, or an error text the page's call rejects with.
class [[nodiscard]] CommandResult {
  public:
    static CommandResult value(std::string json) { return CommandResult{true, std::move(json)}; }
    static CommandResult null() { return value("null"); }
    static CommandResult error(std::string message) {
        return CommandResult{false, std::move(message)};
    }

    bool ok() const { return ok_; }
    const std::string& text() const { return text_; }

  private:
    CommandResult(bool ok, std::string text) : ok_(ok), text_(std::move(text)) {}

    bool ok_;
    std::string text_;
};

using CommandHandler = std::function<CommandResult(const CommandCall&)>;

// The one JSON text a page receives for a call: {"value":<the value's text, as written>} or
// {"error":"<text>"}. The value is spliced in verbatim so its key order reaches the page intact;
// a value that is not valid JSON becomes an error, since the page could not unpack it.
std::string reply_envelope(const CommandResult& result);

// How deep a page's argument value may nest. The commands take flat objects with at most one
// level inside; a value nested without bound would exhaust the stack of whatever walks it
// recursively (writing it out, copying it).
inline constexpr std::size_t kArgumentDepthLimit = 64;

// Why the argument text of a call to the command cannot be handed to it: not valid JSON, or
// nested deeper than the limit. Nothing when it can.
std::optional<std::string> argument_fault(std::string_view command, std::string_view args);

}  // namespace morvi::fw
