/*
 * Maps control-file text to scenes and scenes back to names, and makes each scene's 640×480
 * picture. The empty scene is flat grey; the others are photo composites, with grey when a
 * composite cannot be made.
 */
#include "support/simulated_app/scene.h"

#include <iostream>

#include "support/simulated_camera/simulated_frames.h"
#include "vision/composites.h"

namespace morvi::test {

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

constexpr std::string_view kWhiteSpace = " \t\r\n";

}  // namespace

std::optional<Scene> scene_named(std::string_view text) {
    const auto first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    // A non-space character exists, so the last one is found too. For "  face\n", first is 2 and
    // last is 5, so the length is 4 and the text is "face".
    text = text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
    // The comparison is exact and case-sensitive, so "Face" or "face hand-at-mouth" names nothing.
    for (const Scene scene : {Scene::empty, Scene::face, Scene::handAtMouth}) {
        if (text == scene_name(scene)) {
            return scene;
        }
    }
    return std::nullopt;
}

std::string_view scene_name(Scene scene) {
    switch (scene) {
        case Scene::face:
            return "face";
        case Scene::handAtMouth:
            return "hand-at-mouth";
        case Scene::empty:
            break;
    }
    // Scene::empty, and any value outside the enum, get the name "empty".
    return "empty";
}

BgraFrame scene_picture(Scene scene) {
    if (scene == Scene::empty) {
        return greyPicture(kWidth, kHeight);
    }
    const std::optional<Picture> picture =
        make_composite(scene == Scene::face ? Composite::FaceAlone : Composite::HandAtMouth);
    if (!picture) {
        std::cerr << "simulated camera: the photos for the scene \"" << scene_name(scene)
                  << "\" are missing; filming grey\n";
        return greyPicture(kWidth, kHeight);
    }
    return picture->frame();
}

}  // namespace morvi::test
