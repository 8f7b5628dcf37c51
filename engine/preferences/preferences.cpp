/*
 * Typed getters built on the virtual get; each answers nothing when the key is absent or holds
 * another kind. getWholeNumber also accepts doubles whose value is a whole number.
 */
#include "preferences/preferences.h"

#include <cmath>

namespace morvi {

namespace {

template <typename T>
std::optional<T> get_as(const Preferences& prefs, std::string_view key) {
    auto value = prefs.get(key);
    if (!value)
        return std::nullopt;
    // std::get_if matches only the exact kind, so an integer 1 is not read by getDouble, nor a
    // double 1.0 by getInteger.
    if (auto* typed = std::get_if<T>(&*value))
        return std::move(*typed);
    return std::nullopt;
}

}  // namespace

std::optional<bool> Preferences::getBool(std::string_view key) const {
    return get_as<bool>(*this, key);
}

std::optional<std::int64_t> Preferences::getInteger(std::string_view key) const {
    return get_as<std::int64_t>(*this, key);
}

std::optional<double> Preferences::getDouble(std::string_view key) const {
    return get_as<double>(*this, key);
}

std::optional<std::string> Preferences::getString(std::string_view key) const {
    return get_as<std::string>(*this, key);
}

std::optional<Bytes> Preferences::getData(std::string_view key) const {
    return get_as<Bytes>(*this, key);
}

std::optional<std::int64_t> Preferences::getWholeNumber(std::string_view key) const {
    auto value = get(key);
    if (!value)
        return std::nullopt;
    if (auto* integer = std::get_if<std::int64_t>(&*value))
        return *integer;
    if (auto* real = std::get_if<double>(&*value)) {
        // Bounds are exact powers of two, so the range check itself cannot round.
        if (std::isfinite(*real) && std::trunc(*real) == *real && *real >= -0x1p63 &&
            *real < 0x1p63) {
            return static_cast<std::int64_t>(*real);
        }
    }
    return std::nullopt;
}

}  // namespace morvi
