#include "cue/cue_picture_wait.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace morvi {
namespace {

using Stage = CuePictureStage;
using Start = CueFadeStart;

TEST(CueFadeStart, WaitsForThePictureOnlyAShortWhile) {
    constexpr CuePictureWait wait{0.25, 0.4};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        Stage stage;
        double waited;
        Start start;
    } cases[] = {
        {Stage::ready, 0.0, Start::withPicture},
        {Stage::ready, 5.0, Start::withPicture},
        {Stage::none, 0.0, Start::withLayers},
        {Stage::waiting, 0.1, Start::wait},
        {Stage::taking, 0.1, Start::wait},
        {Stage::filtering, 0.24, Start::wait},
        // Not begun by the end of the wait: given up, the screen may change.
        {Stage::waiting, 0.25, Start::withLayersGivingUp},
        // Taken, not yet filtered: the cue starts, the picture fades in when it comes.
        {Stage::filtering, 0.25, Start::withLayers},
        // Being read: the screen must stay as it is a little longer, then the picture goes.
        {Stage::taking, 0.3, Start::wait},
        {Stage::taking, 0.4, Start::withLayersGivingUp},
        {Stage::waiting, nan, Start::withLayersGivingUp},
        {Stage::taking, -1.0, Start::wait},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cue_fade_start(c.stage, c.waited, wait), c.start)
            << "stage " << static_cast<int>(c.stage) << " after " << c.waited << " s";
    }
}

TEST(CueLatePicture, FadesInGraduallyAndStaysIn) {
    EXPECT_EQ(cue_late_picture_share(0, 0), 0.0);
    EXPECT_EQ(cue_late_picture_share(-3, 0), 0.0);
    EXPECT_EQ(cue_late_picture_share(std::nan(""), 0.5), 0.5);
    EXPECT_EQ(cue_late_picture_share(60, 0.95), 1.0);
    EXPECT_EQ(cue_late_picture_share(0.01, std::nan("")), cue_late_picture_share(0.01, 0));
    // Frames a sixtieth of a second apart, and frames of a starved UI thread half a second apart:
    // no step moves it by more than an eighth, and it gets there.
    for (const double frame : {1 / 60.0, 0.5}) {
        double shown = 0;
        int frames = 0;
        while (shown < 1 && frames < 100) {
            ++frames;
            const double share = cue_late_picture_share(frames * frame, shown);
            EXPECT_GE(share, shown);
            EXPECT_LE(share - shown, 0.125 + 1e-12) << "frame " << frames << " of " << frame;
            shown = share;
        }
        EXPECT_EQ(shown, 1.0) << "frames " << frame << " s apart";
    }
}

TEST(CuePictureTake, TheWorkerAndTheCueAgreeOnWhoHasThePicture) {
    {
        CuePictureTake take;
        EXPECT_EQ(take.stage(), Stage::waiting);
        EXPECT_TRUE(take.giveUpUnlessBegun());
        EXPECT_FALSE(take.begin()) << "a picture given up is not taken";
        EXPECT_TRUE(take.givenUp());
    }
    {
        CuePictureTake take;
        EXPECT_TRUE(take.begin());
        EXPECT_EQ(take.stage(), Stage::taking);
        EXPECT_FALSE(take.giveUpUnlessBegun()) << "the screen is being read";
        take.taken();
        EXPECT_EQ(take.stage(), Stage::filtering);
        take.giveUp();
        EXPECT_TRUE(take.givenUp());
    }
    {
        // Given up while being read: the take's end does not bring it back.
        CuePictureTake take;
        EXPECT_TRUE(take.begin());
        take.giveUp();
        take.taken();
        EXPECT_TRUE(take.givenUp());
        EXPECT_EQ(take.stage(), Stage::none);
    }
}

}  // namespace
}  // namespace morvi
