#pragma once

#include <optional>

#include "vision/test_images.h"

namespace morvi::test {

enum class Composite {
    HandAtMouth,  // the middle fingertip on the lips, the hand reaching in from the left
    HandFarAway,  // the same hand in the frame's lower right corner, on the body
    TwoHands,     // the hand at the mouth and its mirror image reaching in from the right
    FaceAlone,    // the same frame without a hand
};

// A 640 × 480 camera frame made from the astronaut photo (scaled to the frame's width, upper
// part) with the hand of handSrc.jpg cut out by its colour and pasted in. None when a photo is
// missing.
std::optional<Picture> make_composite(Composite kind);

// A 640 × 480 frame with the astronaut's face on its left, about 110 pixels wide; with
// `closerFace` also a larger copy (about 185 pixels wide) on its right, as if a second person sat
// nearer the camera. None when the photo is missing.
std::optional<Picture> make_faces(bool closerFace);

}  // namespace morvi::test
