// Draws what the detector found onto a picture, for checking landmark placement by eye:
//   morvi_vision_render INPUT OUTPUT.png   (INPUT: a JPEG or PNG file, or one of the
//                                           composites "near", "far", "two")
// Face box white, outer lips red, face contour yellow, eyebrows green, hand joints cyan.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "vision/composites.h"
#include "vision/onnx_detector.h"
#include "vision/test_images.h"

namespace {

using morvi::test::Picture;

// Channels in the picture's BGRA byte order, so that {0, 0, 255} is red.
struct Colour {
    std::uint8_t b, g, r;
};

// Flips y, since points have their origin at the bottom left and picture rows run downward: (0.5,
// 0.25) on 640 × 480 lands at column 320, row 360. The square is clipped to the picture, and a
// point wholly outside paints nothing.
void dot(Picture& picture, morvi::Point p, Colour colour, int radius) {
    const int cx = static_cast<int>(std::lround(p.x * picture.width));
    const int cy = static_cast<int>(std::lround((1.0 - p.y) * picture.height));
    for (int y = std::max(cy - radius, 0); y <= std::min(cy + radius, picture.height - 1); ++y) {
        for (int x = std::max(cx - radius, 0); x <= std::min(cx + radius, picture.width - 1); ++x) {
            std::uint8_t* px = picture.pixel(x, y);
            px[0] = colour.b;
            px[1] = colour.g;
            px[2] = colour.r;
        }
    }
}

// Takes one step per pixel along the longer axis, so the dots touch: from (0, 0) to (0.5, 0.25) on
// 640 × 480 gives max(320, 120) = 320 steps and 321 dots. A line of zero length paints only its
// start.
void line(Picture& picture, morvi::Point a, morvi::Point b, Colour colour) {
    const double steps =
        std::max(std::abs(b.x - a.x) * picture.width, std::abs(b.y - a.y) * picture.height);
    for (int i = 0; i <= static_cast<int>(steps); ++i) {
        const double t = steps > 0 ? i / steps : 0;
        dot(picture, {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}, colour, 0);
    }
}

// The box is in the picture's normalised coordinates, so its outline is drawn directly; landmarks
// are relative to the box and are mapped into it first.
void face(Picture& picture, const morvi::FaceObservation& observation) {
    const morvi::Rect& box = observation.boundingBox;
    const morvi::Point corners[] = {{box.x, box.y},
                                    {box.x + box.width, box.y},
                                    {box.x + box.width, box.y + box.height},
                                    {box.x, box.y + box.height}};
    for (int i = 0; i < 4; ++i) {
        line(picture, corners[i], corners[(i + 1) % 4], {255, 255, 255});
    }
    // A face without landmarks shows only its box.
    if (!observation.landmarks) {
        return;
    }
    // A landmark at (0.5, 0.5) lands in the box's centre: box.x + 0.5 · width, box.y + 0.5 ·
    // height.
    const auto region = [&](const std::vector<morvi::Point>& points, Colour colour) {
        for (const morvi::Point& p : points) {
            dot(picture, {box.x + p.x * box.width, box.y + p.y * box.height}, colour, 1);
        }
    };
    region(observation.landmarks->outerLips, {0, 0, 255});
    region(observation.landmarks->faceContour, {0, 255, 255});
    region(observation.landmarks->leftEyebrow, {0, 255, 0});
    region(observation.landmarks->rightEyebrow, {0, 160, 0});
}

// Chains the joints of each finger, starting from the wrist (joint 0), then dots every joint.
void hand(Picture& picture, const morvi::HandObservation& observation) {
    // Each finger from the wrist: thumb 1–4, index 5–8, middle 9–12, ring 13–16, little 17–20.
    for (int finger = 0; finger < 5; ++finger) {
        std::optional<morvi::Point> previous =
            observation.joints[0] ? std::optional(observation.joints[0]->location) : std::nullopt;
        for (int j = 1 + 4 * finger; j <= 4 + 4 * finger; ++j) {
            // A missing joint breaks the chain, so no line bridges the gap; the next present joint
            // starts anew.
            if (!observation.joints[j]) {
                previous.reset();
                continue;
            }
            if (previous) {
                line(picture, *previous, observation.joints[j]->location, {255, 255, 0});
            }
            previous = observation.joints[j]->location;
        }
    }
    // The dots come after the lines, so they sit on top of them.
    for (const auto& joint : observation.joints) {
        if (joint) {
            dot(picture, joint->location, {255, 128, 0}, 2);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s INPUT|near|far|two OUTPUT.png\n", argv[0]);
        return 2;
    }
    const std::string input = argv[1];
    using morvi::test::Composite;
    // The three composite names choose a built frame; any other argument is taken as an image
    // file.
    std::optional<Picture> picture =
        input == "near"  ? morvi::test::make_composite(Composite::HandAtMouth)
        : input == "far" ? morvi::test::make_composite(Composite::HandFarAway)
        : input == "two" ? morvi::test::make_composite(Composite::TwoHands)
                         : morvi::test::load_image(input);
    if (!picture) {
        std::fprintf(stderr, "cannot read %s\n", input.c_str());
        return 1;
    }
    morvi::OnnxDetector detector;
    const morvi::BgraFrame frame = picture->frame();
    // Both requests must succeed; on failure nothing is printed or written.
    if (!detector.performFace(frame) || !detector.performHands(frame)) {
        return 1;
    }
    for (const auto& f : detector.faceResults()) {
        // A face without a yaw prints it as 0.
        std::printf("face: confidence %.3f yaw %.3f box %.3f %.3f %.3f %.3f\n", f.confidence,
                    f.yaw.value_or(0), f.boundingBox.x, f.boundingBox.y, f.boundingBox.width,
                    f.boundingBox.height);
        face(*picture, f);
    }
    for (const auto& h : detector.handResults()) {
        // The printed confidence is the wrist joint's, 0 when the wrist is missing.
        std::printf("hand: confidence %.3f\n", h.joints[0] ? h.joints[0]->confidence : 0.0f);
        hand(*picture, h);
    }
    // The exit code reports whether the PNG was written.
    return morvi::test::save_png(*picture, argv[2]) ? 0 : 1;
}
