#include "vision/composites.h"

#include <algorithm>
#include <cmath>

#include <libyuv/scale_argb.h>

namespace morvi::test {

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// Measured by eye on the photos: the middle of the lips in the scaled astronaut photo and the
// middle fingertip in handSrc.jpg, in pixels.
constexpr double kMouthX = 281, kMouthY = 182;
constexpr double kFingertipX = 548, kFingertipY = 258;
constexpr double kHandScale = 0.32;  // the hand about as long as the face is high
constexpr double kFarFingertipX = 630, kFarFingertipY = 400;
constexpr double kMirroredFingertipX = 440, kMirroredFingertipY = 400;
// A square around the astronaut's face in the photo (512 × 512), in pixels.
constexpr int kFaceLeft = 130, kFaceTop = 30, kFaceSide = 200;

Picture scaled(const Picture& source, int width, int height) {
    Picture result(width, height);
    libyuv::ARGBScale(source.bgra.data(), source.width * 4, source.width, source.height,
                      result.bgra.data(), width * 4, width, height, libyuv::kFilterBox);
    return result;
}

// The hand photo's background is grey and its skin reddish: red minus blue tells them apart.
double skin(const std::uint8_t* bgra) {
    return std::clamp((bgra[2] - bgra[0] - 5) / 15.0, 0.0, 1.0);
}

// Pastes the hand so that its middle fingertip lands on (fingertipX, fingertipY); a mirrored
// hand points the other way.
void paste_hand(Picture& canvas, const Picture& hand, double fingertipX, double fingertipY,
                bool mirrored) {
    Picture small = scaled(hand, static_cast<int>(std::lround(hand.width * kHandScale)),
                           static_cast<int>(std::lround(hand.height * kHandScale)));
    const double tipX = kFingertipX * kHandScale;
    const int left =
        static_cast<int>(std::lround(fingertipX - (mirrored ? small.width - 1 - tipX : tipX)));
    const int top = static_cast<int>(std::lround(fingertipY - kFingertipY * kHandScale));
    for (int y = 0; y < small.height; ++y) {
        for (int x = 0; x < small.width; ++x) {
            const int cx = left + (mirrored ? small.width - 1 - x : x), cy = top + y;
            if (cx < 0 || cy < 0 || cx >= canvas.width || cy >= canvas.height) {
                continue;
            }
            const std::uint8_t* from = small.pixel(x, y);
            std::uint8_t* to = canvas.pixel(cx, cy);
            const double alpha = skin(from);
            for (int c = 0; c < 3; ++c) {
                to[c] = static_cast<std::uint8_t>(std::lround(to[c] + alpha * (from[c] - to[c])));
            }
        }
    }
}

// Copies `source` scaled to side × side onto `canvas` at (left, top); the square must fit.
void paste_scaled(Picture& canvas, const Picture& source, int left, int top, int side) {
    const Picture small = scaled(source, side, side);
    for (int y = 0; y < side; ++y) {
        std::copy_n(small.bgra.data() + static_cast<std::size_t>(y) * side * 4, side * 4,
                    canvas.pixel(left, top + y));
    }
}

}  // namespace

std::optional<Picture> make_faces(bool closerFace) {
    const std::optional<Picture> astronaut = load_image(kAstronautPhoto);
    if (!astronaut) {
        return std::nullopt;
    }
    Picture face(kFaceSide, kFaceSide);
    for (int y = 0; y < kFaceSide; ++y) {
        const Picture& photo = *astronaut;
        std::copy_n(photo.bgra.data() +
                        (static_cast<std::size_t>(kFaceTop + y) * photo.width + kFaceLeft) * 4,
                    kFaceSide * 4, face.pixel(0, y));
    }
    Picture canvas(kWidth, kHeight);
    paste_scaled(canvas, face, 0, 120, 240);
    if (closerFace) {
        paste_scaled(canvas, face, 240, 40, 400);
    }
    return canvas;
}

std::optional<Picture> make_composite(Composite kind) {
    const std::optional<Picture> astronaut = load_image(kAstronautPhoto);
    const std::optional<Picture> hand = load_image(kHandPhoto);
    if (!astronaut || !hand) {
        return std::nullopt;
    }
    const int side = kWidth * astronaut->height / astronaut->width;
    Picture widened = scaled(*astronaut, kWidth, side);
    widened.height = kHeight;
    widened.bgra.resize(static_cast<std::size_t>(kWidth) * kHeight * 4);
    if (kind == Composite::FaceAlone) {
        return widened;
    }
    if (kind == Composite::HandFarAway) {
        paste_hand(widened, *hand, kFarFingertipX, kFarFingertipY, false);
    } else {
        paste_hand(widened, *hand, kMouthX, kMouthY, false);
    }
    if (kind == Composite::TwoHands) {
        paste_hand(widened, *hand, kMirroredFingertipX, kMirroredFingertipY, true);
    }
    return widened;
}

}  // namespace morvi::test
