/*
 * Checks how CueRecipe::make turns a style code, an intensity and a blur radius into a recipe. The
 * intensity picks one of three fixed rows of values. Style codes 0 to 5 select a style, and any
 * other code falls back to vignette. A finite blur is clamped into a range, while a non-finite
 * blur is replaced by the row's default.
 */
#include "cue/cue_recipe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace morvi {
namespace {

using Style = CueRecipe::Style;

struct RowCase {
    std::int64_t intensity;
    CueRecipe expected;  // blurRadius: the row's default
};

// The three rows every intensity maps to; their default blurs of 1.4, 2.7 and 4.4 are the radii
// the BlurRadius test expects for a NaN or infinite blur.
constexpr CueRecipe kRow1{Style::vignette, 0.22,  0.092, 0.06, 0.012, 0.24, 0.197,
                          0.043,           0.055, 0.009, 0.76, 1.4,   0.16, 1};
constexpr CueRecipe kRow2{Style::vignette, 0.34,  0.143, 0.09, 0.022, 0.38, 0.312,
                          0.068,           0.085, 0.013, 0.56, 2.7,   0.26, 2};
constexpr CueRecipe kRow3{Style::vignette, 0.48, 0.202, 0.13, 0.035, 0.56, 0.459,
                          0.101,           0.12, 0.02,  0.34, 4.4,   0.36, 3};

class IntensityRow : public ::testing::TestWithParam<RowCase> {};

// The blur is NaN, so blurRadius must come out as the row's own default, which lets the whole row
// be compared value by value.
TEST_P(IntensityRow, CopiesEveryValueOfItsRow) {
    const RowCase c = GetParam();
    const CueRecipe r = CueRecipe::make(0, c.intensity, std::nan(""));
    const CueRecipe& e = c.expected;
    EXPECT_EQ(r.vignetteEdge, e.vignetteEdge);
    EXPECT_EQ(r.vignetteMid, e.vignetteMid);
    EXPECT_EQ(r.focusVeil, e.focusVeil);
    EXPECT_EQ(r.desaturateVeil, e.desaturateVeil);
    EXPECT_EQ(r.ambientAlpha, e.ambientAlpha);
    EXPECT_EQ(r.ambientPetrolAlpha, e.ambientPetrolAlpha);
    EXPECT_EQ(r.ambientEdgeAlpha, e.ambientEdgeAlpha);
    EXPECT_EQ(r.comboColorAlpha, e.comboColorAlpha);
    EXPECT_EQ(r.comboVeil, e.comboVeil);
    EXPECT_EQ(r.saturationMin, e.saturationMin);
    EXPECT_EQ(r.blurRadius, e.blurRadius);
    EXPECT_EQ(r.focusShade, e.focusShade);
    EXPECT_EQ(r.intensity, e.intensity);
}

// Intensities out to both ends of int64 are clamped: everything from min through 1 gives the first
// row, and 3 through max gives the third, so only 2 selects the middle row.
INSTANTIATE_TEST_SUITE_P(
    Table, IntensityRow,
    ::testing::Values(RowCase{std::numeric_limits<std::int64_t>::min(), kRow1}, RowCase{-1, kRow1},
                      RowCase{0, kRow1}, RowCase{1, kRow1}, RowCase{2, kRow2}, RowCase{3, kRow3},
                      RowCase{4, kRow3}, RowCase{255, kRow3},
                      RowCase{std::numeric_limits<std::int64_t>::max(), kRow3}));

TEST(CueRecipe, StyleCodes) {
    const struct {
        std::int64_t code;
        Style style;
    } cases[] = {
        {0, Style::vignette},   {1, Style::softFocus},
        {2, Style::desaturate}, {3, Style::ambientGlow},
        {4, Style::washFocus},  {5, Style::colorWash},
        {6, Style::vignette},   {99, Style::vignette},
        {-1, Style::vignette},  {std::numeric_limits<std::int64_t>::min(), Style::vignette}};
    for (const auto& c : cases) {
        EXPECT_EQ(CueRecipe::make(c.code, 2, 3.0).style, c.style) << c.code;
    }
    // Unlike make, styleFromRawValue does not fall back to vignette; it returns nullopt for any
    // code outside 0 to 5, as 6 and -1 show.
    EXPECT_EQ(CueRecipe::styleFromRawValue(5), Style::colorWash);
    EXPECT_EQ(CueRecipe::styleFromRawValue(6), std::nullopt);
    EXPECT_EQ(CueRecipe::styleFromRawValue(-1), std::nullopt);
}

TEST(CueRecipe, BlurRadius) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        std::int64_t intensity;
        double blur;
        double expected;
    } cases[] = {{1, 0.2, 0.5},          {1, -5, 0.5},  {1, 12, 10},
                 {1, 3.3, 3.3},          {1, 0.5, 0.5}, {3, 10, 10},
                 {2, std::nan(""), 2.7}, {2, inf, 2.7}, {3, -inf, 4.4},
                 {1, std::nan(""), 1.4}};
    // A finite blur is kept within 0.5 to 10: 0.2 and -5 become 0.5, 12 becomes 10, and 3.3 stays.
    // NaN and ±infinity take the row default instead, so intensity 2 with infinity gives 2.7.
    for (const auto& c : cases) {
        EXPECT_EQ(CueRecipe::make(4, c.intensity, c.blur).blurRadius, c.expected)
            << "intensity " << c.intensity << ", blur " << c.blur;
    }
}

}  // namespace
}  // namespace morvi
