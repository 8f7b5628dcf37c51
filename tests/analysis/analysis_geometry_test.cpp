/*
 * Tests how AnalysisGeometry sizes camera frames for analysis and how AnalysisFrame produces
 * images of that size. The cases fit frames into 640 by 480, or 1280 by 720 with detail, never
 * enlarging smaller frames and giving 0 by 0 for an empty or negative side. The frame tests check
 * three things: a frame already of the analysis size keeps its own buffer, scaled frames reuse one
 * buffer only after its last user let go, and pixels that do not cover the frame give no image.
 */
#include "analysis/analysis_geometry.h"

#include <gtest/gtest.h>

#include "analysis/analysis_frame.h"
#include "support/observations.h"

namespace morvi {
namespace {

TEST(AnalysisGeometry, FitsTheBoundsWithoutScalingUp) {
    struct Case {
        std::int64_t width, height;
        bool detail;
        AnalysisSize expected;
    };
    for (const Case& c : {
             // A zero or negative side gives the empty size, whatever the detail flag.
             Case{0, 720, false, {0, 0}},
             Case{1280, -1, true, {0, 0}},
             Case{1920, 1080, false, {640, 360}},
             Case{1920, 1080, true, {1280, 720}},
             Case{1280, 720, false, {640, 360}},
             Case{1280, 720, true, {1280, 720}},
             Case{640, 480, false, {640, 480}},
             Case{320, 240, true, {320, 240}},
             Case{1, 2000, false, {1, 480}},  // the width would floor to 0
             Case{1000, 1000, false, {480, 480}},
         }) {
        // The frame size and detail flag go into the failure message, so a failing case can be
        // identified.
        EXPECT_EQ(AnalysisGeometry::size(c.width, c.height, c.detail), c.expected)
            << c.width << "x" << c.height << (c.detail ? " detail" : "");
    }
}

TEST(AnalysisFrame, ReturnsFramesOfTheAnalysisSizeUntouched) {
    AnalysisFrame analysis;
    const BgraFrame frame = test::greyFrame(640, 480);
    const auto image = analysis.image(frame, false);
    ASSERT_TRUE(image);
    // Equal pixel pointers mean the image shares the frame's buffer rather than a copy.
    EXPECT_EQ(image->pixels, frame.pixels);
}

TEST(AnalysisFrame, ScalesIntoOneReusedBuffer) {
    AnalysisFrame analysis;
    auto first = analysis.image(test::greyFrame(1920, 1080), false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 640);
    EXPECT_EQ(first->height, 360);
    EXPECT_EQ(first->stride, 640 * 4);
    // The first byte of the centre pixel, at row 180 and column 320 with 4 bytes a pixel, keeps
    // the grey value 128 after scaling.
    EXPECT_EQ(first->pixels->at(4 * (640 * 180 + 320)), 128);
    const auto* buffer = first->pixels.get();
    // Releasing the first image makes its buffer free for the next frame.
    first.reset();
    const auto second = analysis.image(test::greyFrame(1920, 1080), false);
    EXPECT_EQ(second->pixels.get(), buffer);
    // Still held by its user: the next frame must not write into it.
    const auto third = analysis.image(test::greyFrame(1920, 1080), false);
    EXPECT_NE(third->pixels.get(), second->pixels.get());
}

TEST(AnalysisFrame, RejectsPixelsThatDoNotCoverTheFrame) {
    AnalysisFrame analysis;
    BgraFrame shortRows = test::greyFrame(1920, 1080);
    // A stride of 100 bytes is far below the 1920 × 4 = 7680 bytes that one row needs.
    shortRows.stride = 100;
    EXPECT_FALSE(analysis.image(shortRows, false));
    BgraFrame tooFew = test::greyFrame(1920, 1080);
    // A height of 1081 claims one row more than the pixels hold.
    tooFew.height = 1081;
    EXPECT_FALSE(analysis.image(tooFew, false));
}

}  // namespace
}  // namespace morvi
