/*
 * Checks a page's argument text before a command receives it, and wraps a command's answer in the
 * text the page receives. argument_fault streams the text through ArgumentCheck, which builds
 * nothing and only counts how deeply objects and arrays are open; it stops the parse at the first
 * level past kArgumentDepthLimit. reply_envelope turns a CommandResult into its error or value
 * envelope.
 */
#include "fw/command.h"

#include <nlohmann/json.hpp>

namespace morvi::fw {
namespace {

// Checks the text without building it: the check itself keeps no recursion.
class ArgumentCheck final : public nlohmann::json_sax<nlohmann::json> {
  public:
    bool too_deep() const { return too_deep_; }

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    // Returning false aborts sax_parse; too_deep_ stays false here, so the fault reads "not valid
    // JSON".
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    bool enter() {
        // Each opening object or array counts one level; with a limit of 64, the 65th nested
        // opening sets too_deep_, and returning false ends the parse there.
        too_deep_ = ++depth_ > kArgumentDepthLimit;
        return !too_deep_;
    }
    bool leave() {
        --depth_;
        return true;
    }

    std::size_t depth_ = 0;
    bool too_deep_ = false;
};

}  // namespace

std::optional<std::string> argument_fault(std::string_view command, std::string_view args) {
    ArgumentCheck check;
    if (nlohmann::json::sax_parse(args, &check)) {
        return std::nullopt;
    }
    // Both kinds of abort make sax_parse return false, so too_deep() is what tells the two reasons
    // apart.
    return "arguments of " + std::string(command) +
           (check.too_deep() ? " are nested too deeply" : " are not valid JSON");
}

std::string reply_envelope(const CommandResult& result) {
    if (!result.ok()) {
        return nlohmann::json{{"error", result.text()}}.dump();
    }
    // accept only validates and builds no value; the check is needed because the text is spliced
    // in unchanged below.
    if (!nlohmann::json::accept(result.text())) {
        return nlohmann::json{{"error", "command answered with invalid JSON"}}.dump();
    }
    return "{\"value\":" + result.text() + "}";
}

}  // namespace morvi::fw
