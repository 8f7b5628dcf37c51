#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "commands/argument_values.h"

namespace morvi::commands {

// A missing or mistyped argument: the call is rejected with this text, which names the command
// and the key, before the command does anything.
class ArgumentError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

// The argument object of one call, read key by key as the command's types. A key typed
// std::optional<T> may be absent or null. Every read throws ArgumentError.
class CommandArguments {
  public:
    // The text must be a JSON object.
    CommandArguments(std::string command, std::string_view json_text);

    template <class T>
    T read(const std::string& key) const;

  private:
    [[noreturn]] void reject(const std::string& key, const std::string& why) const;
    template <class T>
    T read_present(const std::string& key, const nlohmann::json& value) const;

    std::string command_;
    nlohmann::json object_;
    // Argument key -> the first key found twice inside its value. The parser keeps only the last
    // of two equal keys, so repeats are noted while parsing.
    std::map<std::string, std::string> repeated_inside_;
};

template <class T>
T CommandArguments::read(const std::string& key) const {
    const auto found = object_.find(key);
    if constexpr (is_optional<T>::value) {
        if (found == object_.end() || found->is_null()) {
            return std::nullopt;
        }
        return read_present<typename T::value_type>(key, *found);
    } else {
        if (found == object_.end()) {
            reject(key, "the key is missing");
        }
        return read_present<T>(key, *found);
    }
}

template <class T>
T CommandArguments::read_present(const std::string& key, const nlohmann::json& value) const {
    if (const auto repeated = repeated_inside_.find(key); repeated != repeated_inside_.end()) {
        reject(key, "the key \"" + repeated->second + "\" appears twice");
    }
    try {
        return read_value<T>(value);
    } catch (const ValueError& failure) {
        reject(key, failure.what());
    }
}

}  // namespace morvi::commands
