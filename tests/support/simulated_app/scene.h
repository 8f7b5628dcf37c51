#pragma once

#include <optional>
#include <string_view>

#include "analysis/bgra_frame.h"

namespace morvi::test {

// What the simulated camera of a test build films.
enum class Scene {
    empty,        // a mid-grey picture: nobody there
    face,         // a face looking at the screen, no hand in sight
    handAtMouth,  // the same face with a fingertip on the lips
};

// The scene a control file names ("empty", "face", "hand-at-mouth"), white space around it
// ignored; none for any other text.
std::optional<Scene> scene_named(std::string_view text);
std::string_view scene_name(Scene scene);

// The picture of a scene, 640 × 480. Grey, with a complaint on stderr, when the photos the
// pictures are made of are missing.
BgraFrame scene_picture(Scene scene);

}  // namespace morvi::test
