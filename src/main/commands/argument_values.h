#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "state/blur_animation.h"
#include "state/diagnostic_sample.h"

namespace morvi::commands {

// A JSON value that is not of the type asked for; the text says what was expected.
class ValueError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Reads one JSON value as the type a command argument has. Integers must be JSON integers within
// the type's range (a fraction or an out-of-range number is an error); a float takes any number;
// a boolean only true or false. Compound values read every field they need and ignore other keys.
// Throws ValueError.
template <class T>
T read_value(const nlohmann::json& value);

template <>
bool read_value<bool>(const nlohmann::json& value);
template <>
std::string read_value<std::string>(const nlohmann::json& value);
template <>
std::uint8_t read_value<std::uint8_t>(const nlohmann::json& value);
template <>
std::uint32_t read_value<std::uint32_t>(const nlohmann::json& value);
template <>
std::int32_t read_value<std::int32_t>(const nlohmann::json& value);
template <>
std::int64_t read_value<std::int64_t>(const nlohmann::json& value);
template <>
std::uint64_t read_value<std::uint64_t>(const nlohmann::json& value);
template <>
double read_value<double>(const nlohmann::json& value);
// {"blur", "fadeIn", "fadeOut"} or [blur, fadeIn, fadeOut].
template <>
BlurAnimation read_value<BlurAnimation>(const nlohmann::json& value);
// An object with all 20 keys, or an array of exactly 20 values in the field order.
template <>
DiagnosticSample read_value<DiagnosticSample>(const nlohmann::json& value);

}  // namespace morvi::commands
