/*
 * Tests c_barrier, which runs a body under a function name and passes its result through, or, when
 * the body throws anything, returns the given fallback value and writes a line naming the function
 * to stderr. Both forms are checked, with a fallback and without one, and compile-time checks show
 * that neither form lets an exception out.
 */
#include "api/c_barrier.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

namespace morvi {
namespace {

char kText[] = "text";

TEST(CBarrier, PassesTheResultOfABodyThatReturns) {
    EXPECT_EQ(c_barrier("f", std::int32_t{0}, [] { return std::int32_t{7}; }), 7);
    // kText is a non-const array, so the body yields char* and the barrier hands back that very
    // pointer.
    EXPECT_EQ(c_barrier("f", nullptr, [] { return kText; }), kText);
    bool ran = false;
    c_barrier("f", [&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(CBarrier, AnyExceptionBecomesTheSafeValueAndIsTraced) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(c_barrier("morvi_number", std::int32_t{0},
                        []() -> std::int32_t { throw std::runtime_error("no number"); }),
              0);
    EXPECT_EQ(c_barrier("morvi_text", nullptr, []() -> char* { throw std::bad_alloc(); }), nullptr);
    // Not even a standard exception gets through.
    c_barrier("morvi_nothing", [] { throw 42; });
    const std::string trace = testing::internal::GetCapturedStderr();
    // For a std::exception its message follows the prefix; the bad_alloc and int cases are matched
    // only up to the fixed prefix.
    EXPECT_NE(trace.find("morvi_number: stopped by an exception: no number"), std::string::npos);
    EXPECT_NE(trace.find("morvi_text: stopped by an exception"), std::string::npos);
    EXPECT_NE(trace.find("morvi_nothing: stopped by an exception"), std::string::npos);
}

TEST(CBarrier, NeverLetsAnExceptionOut) {
    // noexcept is checked at compile time, so the throwing bodies never actually run here.
    static_assert(noexcept(c_barrier("f", [] { throw 1; })));
    static_assert(noexcept(c_barrier("f", 0, []() -> int { throw 1; })));
}

}  // namespace
}  // namespace morvi
