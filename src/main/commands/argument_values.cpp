/*
 * Reads JSON values as command argument types, throwing ValueError with a text that says what was
 * expected. Integers go through one range check; compound values are read field by field through
 * read_field, which prefixes a failure with the field's name, so a nested failure reads like
 * "\"x\": expected a boolean". A diagnostic sample is read either positionally from an array or by
 * key from an object, both driven by the same ordered field list, so the two forms always agree on
 * order and types.
 */
#include "commands/argument_values.h"

#include <cstddef>
#include <limits>
#include <string_view>
#include <type_traits>

#include "cue/blur_animation_json.h"

namespace morvi::commands {
namespace {

using nlohmann::json;

// Returns the integer only when it fits T; a fraction, a non-number or an out-of-range value falls
// through to the throw. For T = uint8_t, 300 fails the first check and is rejected, while 255 is
// returned.
template <class T>
T integer_within(const json& value, const char* expected) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
            return static_cast<T>(number);
        }
    } else if (value.is_number_integer()) {
        // Negative: the parser keeps non-negative integers unsigned.
        const auto number = value.get<std::int64_t>();
        // An unsigned T takes no negative value: the branch is compiled out and the number falls
        // through to the throw.
        if constexpr (std::numeric_limits<T>::is_signed) {
            if (number >= static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
                return static_cast<T>(number);
            }
        }
    }
    throw ValueError(std::string("expected ") + expected);
}

// Reads a field of a compound value, prefixing a failure with the field's name.
template <class T>
T read_field(const json& value, std::string_view name) {
    // Only ValueError is caught; a nested field failure gets each enclosing name prefixed in turn.
    try {
        return read_value<T>(value);
    } catch (const ValueError& failure) {
        throw ValueError("\"" + std::string(name) + "\": " + failure.what());
    }
}

template <class T>
T read_key(const json& object, std::string_view name) {
    // Keys other than the one asked for are never looked at, so extra keys are ignored.
    const auto found = object.find(std::string(name));
    if (found == object.end()) {
        throw ValueError("\"" + std::string(name) + "\" is missing");
    }
    return read_field<T>(*found, name);
}

// The sample's fields in their order: the order of the array form.
template <class Visit>
void for_each_sample_field(Visit&& visit) {
    // The array form reads values by this order, so moving a line here changes which array
    // position fills which field.
    visit("sequence", &DiagnosticSample::sequence);
    visit("timerTotal", &DiagnosticSample::timerTotal);
    visit("heartbeatTotal", &DiagnosticSample::heartbeatTotal);
    visit("videoChangesTotal", &DiagnosticSample::videoChangesTotal);
    visit("attemptsTotal", &DiagnosticSample::attemptsTotal);
    visit("errorsTotal", &DiagnosticSample::errorsTotal);
    visit("ipcFailures", &DiagnosticSample::ipcFailures);
    visit("watchdogTotal", &DiagnosticSample::watchdogTotal);
    visit("restartsTotal", &DiagnosticSample::restartsTotal);
    visit("running", &DiagnosticSample::running);
    visit("paused", &DiagnosticSample::paused);
    visit("videoTime", &DiagnosticSample::videoTime);
    visit("readyState", &DiagnosticSample::readyState);
    visit("videoPaused", &DiagnosticSample::videoPaused);
    visit("trackLive", &DiagnosticSample::trackLive);
    visit("trackMuted", &DiagnosticSample::trackMuted);
    visit("decodedFrames", &DiagnosticSample::decodedFrames);
    visit("lastErrorKind", &DiagnosticSample::lastErrorKind);
    visit("lastErrorStage", &DiagnosticSample::lastErrorStage);
    visit("lastErrorAtMs", &DiagnosticSample::lastErrorAtMs);
}

// Must equal the number of fields visited above, which is 20; the array-size error text also says
// 20.
constexpr std::size_t kSampleFields = 20;

}  // namespace

template <>
bool read_value<bool>(const json& value) {
    // Only JSON true or false; 0, 1 or "true" are rejected.
    if (!value.is_boolean()) {
        throw ValueError("expected a boolean");
    }
    return value.get<bool>();
}

template <>
std::string read_value<std::string>(const json& value) {
    if (!value.is_string()) {
        throw ValueError("expected a string");
    }
    return value.get<std::string>();
}

template <>
std::uint8_t read_value<std::uint8_t>(const json& value) {
    return integer_within<std::uint8_t>(value, "an unsigned 8-bit integer");
}

template <>
std::uint32_t read_value<std::uint32_t>(const json& value) {
    return integer_within<std::uint32_t>(value, "an unsigned 32-bit integer");
}

template <>
std::int32_t read_value<std::int32_t>(const json& value) {
    return integer_within<std::int32_t>(value, "a signed 32-bit integer");
}

template <>
std::int64_t read_value<std::int64_t>(const json& value) {
    return integer_within<std::int64_t>(value, "a signed 64-bit integer");
}

template <>
std::uint64_t read_value<std::uint64_t>(const json& value) {
    return integer_within<std::uint64_t>(value, "an unsigned 64-bit integer");
}

template <>
double read_value<double>(const json& value) {
    // Any JSON number, integer or fraction, is accepted and converted to double.
    if (!value.is_number()) {
        throw ValueError("expected a number");
    }
    return value.get<double>();
}

template <>
BlurAnimation read_value<BlurAnimation>(const json& value) {
    // The cue controller's rules; a key given twice is caught while the arguments are parsed.
    cue::BlurAnimationReading reading = cue::read_blur_animation(value.dump());
    if (!reading.animation) {
        throw ValueError(reading.error);
    }
    return *reading.animation;
}

template <>
DiagnosticSample read_value<DiagnosticSample>(const json& value) {
    DiagnosticSample sample;
    if (value.is_array()) {
        // A shorter or longer array is rejected before any field is read.
        if (value.size() != kSampleFields) {
            throw ValueError("expected an array of 20 values");
        }
        std::size_t index = 0;
        for_each_sample_field([&](std::string_view name, auto member) {
            using Field = std::remove_reference_t<decltype(sample.*member)>;
            // The index advances once per visited field, so array position i fills the i-th field
            // in the list above.
            sample.*member = read_field<Field>(value[index++], name);
        });
        return sample;
    }
    if (!value.is_object()) {
        throw ValueError("expected a diagnostic sample object");
    }
    // Every key must be present; a missing one throws "\"name\" is missing".
    for_each_sample_field([&](std::string_view name, auto member) {
        using Field = std::remove_reference_t<decltype(sample.*member)>;
        sample.*member = read_key<Field>(value, name);
    });
    return sample;
}

}  // namespace morvi::commands
