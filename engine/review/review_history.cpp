/*
 * Reads the stored review history, a JSON object from day keys to day records, out of a preference
 * value and records why it could not be read whole. Bytes and text are both parsed; any other kind
 * gives no days. Valid JSON keeps every day that decodes and names the rest. Invalid JSON falls
 * back to the members completed before the damage, each decoded the same way.
 */
#include "review/review_history.h"

#include <string_view>
#include <type_traits>
#include <variant>

#include <nlohmann/json.hpp>

#include "review/partial_json.h"

namespace morvi {

namespace {

// The stored value's bytes when it is data or text; nothing for any other kind.
std::optional<std::string_view> textOf(const PreferenceValue& stored) {
    if (const auto* data = std::get_if<Bytes>(&stored)) {
        // The bytes are viewed, not copied, so the view is valid only while stored lives.
        return std::string_view(reinterpret_cast<const char*>(data->data()), data->size());
    }
    if (const auto* text = std::get_if<std::string>(&stored))
        return std::string_view(*text);
    return std::nullopt;
}

std::string kindOf(const PreferenceValue& stored) {
    return std::visit(
        [](const auto& value) -> std::string {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>) {
                return "a Boolean";
            } else if constexpr (std::is_same_v<T, std::string>) {
                return "text";
            } else if constexpr (std::is_same_v<T, Bytes>) {
                return "data";
            } else {
                // Every alternative other than bool, text and data is reported as a number.
                return "a number";
            }
        },
        stored);
}

}  // namespace

ReviewHistory readReviewHistory(const PreferenceValue& stored) {
    ReviewHistory history;
    const auto text = textOf(stored);
    if (!text) {
        history.problem = "it is " + kindOf(stored) + ", not data";
        return history;
    }
    const auto document =
        nlohmann::json::parse(text->begin(), text->end(), nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) {
        // A text cut short or damaged further on still holds the days before the damage.
        for (const auto& [day, value] : completeMembers(*text)) {
            if (auto record = decodeReviewDay(value))
                history.days.emplace(day, *record);
        }
        history.problem = "it is not JSON";
        return history;
    }
    if (!document.is_object()) {
        history.problem = "it is not a JSON object";
        return history;
    }
    std::string unreadable;
    for (const auto& [day, value] : document.items()) {
        if (auto record = decodeReviewDay(value)) {
            history.days.emplace(day, *record);
        } else {
            // Bad days a and b give the problem "these days cannot be read: a, b".
            unreadable += (unreadable.empty() ? "" : ", ") + day;
        }
    }
    if (!unreadable.empty()) {
        history.problem = "these days cannot be read: " + unreadable;
    } else if (std::holds_alternative<std::string>(stored)) {
        history.problem = "it is text, not data";
    }
    return history;
}

}  // namespace morvi
