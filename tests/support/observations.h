#pragma once

#include <vector>

#include "analysis/bgra_frame.h"
#include "analysis/detector.h"

namespace morvi::test {

// A frame of uniform grey; the scripted detector does not look at the pixels.
BgraFrame greyFrame(int width, int height);

// A hand with the given joints, every other joint missing.
struct JointAt {
    HandJoint joint;
    Point location;
    float confidence = 0.9f;
};
HandObservation hand(const std::vector<JointAt>& joints);

// An upright, confident face with box (0.3, 0.3, 0.4, 0.4): outer lips centred at (0.5, 0.42)
// in the image, and a contour and brows that make a face region.
FaceObservation face();

}  // namespace morvi::test
