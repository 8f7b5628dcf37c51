/*
 * Checks the conversions the bridge applies to engine doubles: truncation to three integer widths,
 * rounding of durations to whole milliseconds, and scaling of distances to thousandths. Each test
 * feeds edge values (fractions, negatives, NaN, infinities, values past a type's range) and states
 * the expected result, so the rows double as the conversion rules.
 */
#include <cstdint>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "native/engine_values.h"

namespace morvi::native_bridge {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr auto kI32Max = std::numeric_limits<std::int32_t>::max();
constexpr auto kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr auto kU32Max = std::numeric_limits<std::uint32_t>::max();
constexpr auto kU64Max = std::numeric_limits<std::uint64_t>::max();

// Each row gives one double's expected result at all three widths. -2.9 becomes -2 signed but 0
// unsigned, so negatives clamp to zero for the unsigned casts. 2147483648.0 is one past the int32
// maximum, so only trunc_i32 saturates while both unsigned widths keep it exactly.
TEST(EngineValues, IntegersAreTruncatedTowardZeroAndSaturate) {
    struct Case {
        double value;
        std::int32_t i32;
        std::uint32_t u32;
        std::uint64_t u64;
    };
    for (const Case& c : {
             Case{2.9, 2, 2, 2},
             Case{-2.9, -2, 0, 0},
             Case{-0.5, 0, 0, 0},
             Case{kNaN, 0, 0, 0},
             Case{2147483647.0, kI32Max, 2147483647u, 2147483647u},
             Case{2147483648.0, kI32Max, 2147483648u, 2147483648u},
             Case{-2147483649.0, kI32Min, 0, 0},
             Case{4294967296.0, kI32Max, kU32Max, 4294967296u},
             Case{1e20, kI32Max, kU32Max, kU64Max},
             Case{18446744073709549568.0, kI32Max, kU32Max, 18446744073709549568u},
             Case{kInfinity, kI32Max, kU32Max, kU64Max},
             Case{-kInfinity, kI32Min, 0, 0},
         }) {
        EXPECT_EQ(trunc_i32(c.value), c.i32) << c.value;
        EXPECT_EQ(trunc_u32(c.value), c.u32) << c.value;
        EXPECT_EQ(trunc_u64(c.value), c.u64) << c.value;
    }
}

// 1e30 saturates to the uint64 maximum, but a negative, NaN or infinite duration gives
// std::nullopt so the caller can drop it.
TEST(EngineValues, DurationsRoundToWholeMillisecondsOrAreDropped) {
    EXPECT_EQ(round_u64(12.5), 13u);
    EXPECT_EQ(round_u64(12.49), 12u);
    EXPECT_EQ(round_u64(0), 0u);
    EXPECT_EQ(round_u64(1e30), kU64Max);
    EXPECT_EQ(round_u64(-0.2), std::nullopt);
    EXPECT_EQ(round_u64(kNaN), std::nullopt);
    EXPECT_EQ(round_u64(kInfinity), std::nullopt);
}

// -1 is the "no distance" value, returned both for -1 and for NaN. 0.0005 gives 1, so a fraction
// of a thousandth rounds rather than truncates, and 1e300 saturates to the int32 maximum.
TEST(EngineValues, DistancesBecomeThousandthsOrNone) {
    EXPECT_EQ(distance_milli(0.12345), 123);
    EXPECT_EQ(distance_milli(0.0005), 1);
    EXPECT_EQ(distance_milli(0), 0);
    EXPECT_EQ(distance_milli(-1), -1);
    EXPECT_EQ(distance_milli(kNaN), -1);
    EXPECT_EQ(distance_milli(1e300), kI32Max);
}

}  // namespace
}  // namespace morvi::native_bridge
