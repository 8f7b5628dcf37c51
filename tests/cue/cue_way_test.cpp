/*
 * Checks three pure choices a cue makes before it draws: cue_way picks how the cue is drawn from
 * its style and the session, and cue_way_once_taken revises that once a requested picture of the
 * screen has or has not come back. cue_picture_filter turns a recipe and a display scale into the
 * filter for that picture, if any. cue_picture_source decides whether a new cue takes a fresh
 * picture, keeps the earlier one or does without. Each test is a table of cases run through one
 * loop.
 */
#include "cue/cue_way.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace morvi {
namespace {

using Style = CueRecipe::Style;

TEST(CueWay, ChosenPerSessionAndStyle) {
    // Each session clears one flag of x11's three: the first without a compositor, the second on
    // Xwayland, the third when no picture can be taken.
    constexpr CueSession x11{true, true, true};
    constexpr CueSession xwayland{true, false, true};
    constexpr CueSession noCompositor{false, true, true};
    constexpr CueSession noPictures{true, true, false};
    const auto picture = CueWay::pictureBeneathLayers;
    const auto layers = CueWay::layers;
    const auto band = CueWay::band;
    const struct {
        const char* session;
        CueSession is;
        Style style;
        bool taken;  // whether the picture asked for came back
        // atStart is cue_way's answer before any picture exists; onceTaken is what
        // cue_way_once_taken makes of it. Only the picture way changes: with taken false it falls
        // back to layers, while layers and band stay as they are.
        CueWay atStart;
        CueWay onceTaken;
    } cases[] = {
        {"X11", x11, Style::softFocus, true, picture, picture},
        {"X11", x11, Style::desaturate, true, picture, picture},
        {"X11", x11, Style::washFocus, true, picture, picture},
        {"X11", x11, Style::vignette, true, layers, layers},
        {"X11", x11, Style::ambientGlow, true, layers, layers},
        {"X11", x11, Style::colorWash, true, layers, layers},
        {"X11, failed picture", x11, Style::softFocus, false, picture, layers},
        {"X11, failed picture", x11, Style::desaturate, false, picture, layers},
        {"Xwayland", xwayland, Style::softFocus, false, layers, layers},
        {"Xwayland", xwayland, Style::desaturate, false, layers, layers},
        {"Xwayland", xwayland, Style::colorWash, false, layers, layers},
        {"no compositor", noCompositor, Style::softFocus, false, band, band},
        {"no compositor", noCompositor, Style::vignette, false, band, band},
        {"no compositor on Xwayland", {false, false, true}, Style::softFocus, false, band, band},
        {"no way to take pictures", noPictures, Style::softFocus, false, layers, layers},
    };
    for (const auto& c : cases) {
        const CueWay way = cue_way(c.style, c.is);
        // The session label and the style's number in the message tell which row failed.
        EXPECT_EQ(way, c.atStart) << c.session << ", style " << static_cast<int>(c.style);
        EXPECT_EQ(cue_way_once_taken(way, c.taken), c.onceTaken)
            << c.session << ", style " << static_cast<int>(c.style);
    }
}

TEST(CuePictureFilter, BlursAtThePeakRadiusInDevicePixelsAndDrainsToTheFloor) {
    using Kind = CuePictureFilter::Kind;
    // style and intensity are plain ints passed through CueRecipe::make; blur is the recipe's
    // radius, NaN where none is given.
    const struct {
        int style;
        int intensity;
        double blur;
        double scale;
        std::optional<CuePictureFilter> filter;
    } cases[] = {
        {1, 2, NAN, 1, CuePictureFilter{Kind::blur, 2.7}},
        {1, 2, NAN, 2, CuePictureFilter{Kind::blur, 5.4}},  // HiDPI
        {4, 3, 3.0, 1.5, CuePictureFilter{Kind::blur, 4.5}},
        {1, 1, 3.0, 0.0, CuePictureFilter{Kind::blur, 3.0}},  // a scale below 1 counts as 1
        {1, 1, 3.0, NAN, CuePictureFilter{Kind::blur, 3.0}},
        {1, 1, 3.0, INFINITY, CuePictureFilter{Kind::blur, 3.0}},
        {2, 1, 2.0, 2, CuePictureFilter{Kind::saturate, 0.76}},
        {2, 2, 2.0, 1, CuePictureFilter{Kind::saturate, 0.56}},
        {2, 3, 2.0, 1, CuePictureFilter{Kind::saturate, 0.34}},
        {0, 2, 2.0, 1, std::nullopt},
        {3, 2, 2.0, 1, std::nullopt},
        {5, 2, 2.0, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cue_picture_filter(CueRecipe::make(c.style, c.intensity, c.blur), c.scale),
                  c.filter)
            << "style " << c.style << ", scale " << c.scale;
    }
}

TEST(CuePictureSource, ACueReplacingAVisibleOneNeverPicturesThePanel) {
    // otherMonitor differs from blur only in its area, otherFilter only in its radius, so each row
    // changes one part of the key.
    const CuePictureKey blur{{0, 0, 1600, 1000}, {CuePictureFilter::Kind::blur, 2.7}};
    const CuePictureKey otherMonitor{{1600, 0, 1600, 1000}, blur.filter};
    const CuePictureKey otherFilter{blur.area, {CuePictureFilter::Kind::blur, 4.4}};
    const struct {
        const char* what;
        bool visible;
        std::optional<CuePictureKey> earlier;
        CuePictureKey wanted;
        CuePictureSource source;
    } cases[] = {
        {"hidden panel", false, std::nullopt, blur, CuePictureSource::take},
        {"hidden panel, an old picture", false, blur, blur, CuePictureSource::take},
        {"same monitor and filter", true, blur, blur, CuePictureSource::keepEarlier},
        {"another monitor", true, blur, otherMonitor, CuePictureSource::none},
        {"another filter", true, blur, otherFilter, CuePictureSource::none},
        {"no earlier picture", true, std::nullopt, blur, CuePictureSource::none},
    };
    // A hidden panel always takes a fresh picture; a visible one keeps the earlier picture only
    // when area and filter both match, and otherwise, or with none earlier, shows no picture.
    for (const auto& c : cases) {
        EXPECT_EQ(cue_picture_source(c.visible, c.earlier, c.wanted), c.source) << c.what;
    }
}

}  // namespace
}  // namespace morvi
