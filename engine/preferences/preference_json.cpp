/*
 * Converts one preference to and from JSON. Data becomes an object whose only member "data" holds
 * GLib base64 text, while the other kinds map straight to JSON values. Reading accepts only the
 * shapes writing produces, and json_cannot_hold turns away values that nlohmann's dump could not
 * serialize.
 */
#include "preferences/preference_json.h"

#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>

#include <glib.h>

namespace morvi {

namespace {

constexpr const char* kDataKey = "data";

struct GFree {
    void operator()(void* memory) const { g_free(memory); }
};

std::string base64_encode(const Bytes& bytes) {
    std::unique_ptr<gchar, GFree> text(g_base64_encode(bytes.data(), bytes.size()));
    // The text is copied into the std::string before GFree releases GLib's buffer.
    return text.get();
}

// GLib's decoder skips characters outside the alphabet, so only text that the decoded bytes
// encode back to exactly counts as data.
std::optional<Bytes> base64_decode(const std::string& text) {
    gsize length = 0;
    std::unique_ptr<guchar, GFree> decoded(g_base64_decode(text.c_str(), &length));
    Bytes bytes(decoded.get(), decoded.get() + length);
    // Because the decoder skips characters outside the alphabet, "QQ ==" decodes to the same byte
    // as "QQ==" but encodes back to "QQ==", so it is refused.
    if (base64_encode(bytes) != text)
        return std::nullopt;
    return bytes;
}

bool is_utf8(std::string_view text) {
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

}  // namespace

std::optional<std::string> json_cannot_hold(std::string_view key, const PreferenceValue& value) {
    if (!is_utf8(key))
        return "the key is not UTF-8";
    if (auto* real = std::get_if<double>(&value); real && !std::isfinite(*real)) {
        return "the number is not finite";
    }
    if (auto* text = std::get_if<std::string>(&value); text && !is_utf8(*text)) {
        return "the text is not UTF-8";
    }
    return std::nullopt;
}

nlohmann::json preference_to_json(const PreferenceValue& value) {
    return std::visit(
        [](const auto& plain) -> nlohmann::json {
            if constexpr (std::is_same_v<std::decay_t<decltype(plain)>, Bytes>) {
                return {{kDataKey, base64_encode(plain)}};
            } else {
                return plain;
            }
        },
        value);
}

std::optional<PreferenceValue> preference_from_json(const nlohmann::json& json) {
    using Json = nlohmann::json;
    switch (json.type()) {
        case Json::value_t::boolean:
            return json.get<bool>();
        case Json::value_t::number_integer:
            return json.get<std::int64_t>();
        // nlohmann parses non-negative integers as unsigned, so this branch handles them all: 5
        // becomes an int64 5, while 9223372036854775808 exceeds the int64 maximum and is rejected.
        case Json::value_t::number_unsigned: {
            const auto number = json.get<std::uint64_t>();
            if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return std::nullopt;
            }
            return static_cast<std::int64_t>(number);
        }
        case Json::value_t::number_float:
            return json.get<double>();
        case Json::value_t::string:
            return json.get<std::string>();
        case Json::value_t::object: {
            // {"data":"QQ==","x":1} is rejected because only the single-member shape is written.
            if (json.size() != 1 || !json.contains(kDataKey) || !json[kDataKey].is_string()) {
                return std::nullopt;
            }
            if (auto bytes = base64_decode(json[kDataKey].get<std::string>()))
                return *bytes;
            return std::nullopt;
        }
        // null and arrays end here, since no preference is written in those shapes.
        default:
            return std::nullopt;
    }
}

}  // namespace morvi
