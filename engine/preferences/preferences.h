#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace morvi {

using Bytes = std::vector<std::uint8_t>;

// One stored value. The kinds stay apart: a Boolean is never read as a number, nor an integer
// as a string.
using PreferenceValue = std::variant<bool, std::int64_t, double, std::string, Bytes>;

// The user's preferences: typed values by key. Every write is persisted before it returns;
// a write that cannot be persisted is logged and reported as false (the value is still kept in
// memory for this run).
class Preferences {
  public:
    virtual ~Preferences() = default;
    virtual std::optional<PreferenceValue> get(std::string_view key) const = 0;
    virtual bool set(std::string_view key, PreferenceValue value) = 0;
    virtual bool remove(std::string_view key) = 0;

    bool contains(std::string_view key) const { return get(key).has_value(); }
    std::optional<bool> getBool(std::string_view key) const;
    std::optional<std::int64_t> getInteger(std::string_view key) const;
    std::optional<double> getDouble(std::string_view key) const;
    std::optional<std::string> getString(std::string_view key) const;
    std::optional<Bytes> getData(std::string_view key) const;
    // A whole number: an integer, or a finite double without a fractional part that fits.
    std::optional<std::int64_t> getWholeNumber(std::string_view key) const;
};

}  // namespace morvi
