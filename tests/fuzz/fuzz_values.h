#pragma once

#include <cstdint>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

namespace morvi::fuzz {

// Random but reproducible inputs for the engine: every value comes from one seeded generator.
class FuzzValues {
  public:
    explicit FuzzValues(std::uint64_t seed) : random_{seed} {}

    // A whole number in [low, high].
    std::int64_t between(std::int64_t low, std::int64_t high);
    bool chance(double probability);

    // Mostly small and edge values (0, 1, -1, the limits), sometimes anything.
    std::int32_t integer();
    // Mostly plausible values, often NaN, infinities, huge, tiny or negative ones.
    double real();
    // Bytes of any kind: UTF-8 text, invalid UTF-8, NUL bytes, JSON-looking fragments.
    std::string text(std::size_t longest);

    // The contents of a preferences file: usually the engine's keys with random values of every
    // kind, sometimes damaged JSON or no JSON at all.
    std::string preferencesFile();

  private:
    nlohmann::json storedValue(const std::string& key);
    nlohmann::json jsonValue(int depth);
    std::string reviewText();
    std::string soundText();
    nlohmann::json dataValue(const std::string& bytes);

    std::mt19937_64 random_;
};

}  // namespace morvi::fuzz
