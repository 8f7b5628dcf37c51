/*
 * Runs the palm and hand-landmark models per frame and carries up to two crops in tracked_ from
 * one frame to the next. run copies those crops, lets searchNeeded decide whether findPalms adds
 * crops from palm detections, then track runs the landmark model on each crop and rebuilds
 * tracked_ from the joints it places. A hand that falls below the presence bar sets lost_, which
 * forces a palm search on the next frame. A model failure clears both, so tracking restarts.
 */
#include "vision/hand_pipeline.h"

#include <algorithm>
#include <array>
#include <numbers>

#include "vision/hand_landmarks.h"
#include "vision/model_input.h"

namespace morvi::vision {

namespace {

constexpr int kPalmSize = 192;
constexpr int kLandmarkSize = 224;
constexpr std::array<int, 4> kAnchorStrides = {8, 16, 16, 16};
constexpr int kPalmKeypoints = 7;
constexpr int kWrist = 0;
constexpr int kMiddleKnuckle = 2;
constexpr float kMinPalmScore = 0.5f;
constexpr double kMergeOverlap = 0.3;
// The palm box grown to hold the whole hand, moved towards the fingers.
constexpr RectTransform kPalmToHand{2.6, 0.0, -0.5};
constexpr float kMinPresence = 0.5f;
// Crops overlapping more than this are taken to hold the same hand.
constexpr double kSameHandOverlap = 0.5;

// 2016 anchors, each with a box, seven keypoints and a score.
const ModelShape kPalmShape{{1, 3, kPalmSize, kPalmSize}, {2016 * 18, 2016}};
const ModelShape kLandmarkShape{{1, 3, kLandmarkSize, kLandmarkSize}, {kHandJointCount * 3, 1}};

// Strictly above 0.5; an empty list never overlaps.
bool overlaps_any(const RotatedRect& rect, const std::vector<RotatedRect>& others) {
    for (const RotatedRect& other : others) {
        if (bounds_overlap(rect, other) > kSameHandOverlap) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::unique_ptr<HandPipeline> HandPipeline::load(Ort::Env& env, const std::filesystem::path& dir,
                                                 std::string& error) {
    // A failure in either load leaves `error` as OnnxModel::load set it and returns null, so a
    // pipeline holds both models.
    auto palm = OnnxModel::load(env, dir / kPalmFile, kPalmShape, error);
    if (!palm) {
        return nullptr;
    }
    auto landmarks = OnnxModel::load(env, dir / kLandmarkFile, kLandmarkShape, error);
    if (!landmarks) {
        return nullptr;
    }
    return std::unique_ptr<HandPipeline>(new HandPipeline(std::move(palm), std::move(landmarks)));
}

HandPipeline::HandPipeline(std::unique_ptr<OnnxModel> palm, std::unique_ptr<OnnxModel> landmarks)
    : palm_(std::move(palm)),
      landmarks_(std::move(landmarks)),
      decoder_(kPalmSize, kAnchorStrides, kPalmKeypoints) {}

bool HandPipeline::run(const BgraFrame& frame, bool faceDetectorRan,
                       std::vector<HandObservation>& hands, std::string& error) {
    // A copy, because findPalms appends to it and track rebuilds tracked_ from the result.
    std::vector<RotatedRect> crops = tracked_;
    // findPalms runs only when a search is needed.
    const bool ok = !searchNeeded(frame, faceDetectorRan) || findPalms(frame, crops, error);
    if (!ok || !track(frame, crops, hands, error)) {
        tracked_.clear();
        // Reset as well, so the restart is not counted as a lost hand; the empty tracked_ forces a
        // search anyway.
        lost_ = false;
        return false;
    }
    return true;
}

bool HandPipeline::searchNeeded(const BgraFrame& frame, bool faceDetectorRan) {
    if (frame.width != width_ || frame.height != height_) {
        // Crops are in pixels of the previous frame size.
        tracked_.clear();
        width_ = frame.width;
        height_ = frame.height;
    }
    // Capped at the interval: with one hand and the face detector running on the fifth frame, the
    // counter stays at 5 and the search happens on the first later frame without a face search.
    framesSinceSearch_ = std::min(framesSinceSearch_ + 1, kSearchInterval);
    const bool search =
        tracked_.empty() || lost_ ||
        (tracked_.size() < kMaxHands && framesSinceSearch_ >= kSearchInterval && !faceDetectorRan);
    if (search) {
        framesSinceSearch_ = 0;
    }
    return search;
}

bool HandPipeline::findPalms(const BgraFrame& frame, std::vector<RotatedRect>& crops,
                             std::string& error) {
    // The frame is letterboxed into the 192 × 192 input with values from 0 to 1.
    const Letterbox box = fill_letterboxed(frame, kPalmSize, 0.0f, 1.0f, palm_->input(), scratch_);
    if (!palm_->run(error)) {
        return false;
    }
    const std::vector<Detection> palms = weighted_nms(
        decoder_.decode(palm_->output(0), palm_->output(1), kMinPalmScore), kMergeOverlap);
    // Strongest first; a palm inside a hand already tracked is that hand.
    for (const Detection& palm : palms) {
        // `crops` already holds the tracked hands, so with two tracked no palm is added.
        if (crops.size() >= kMaxHands) {
            break;
        }
        const Vec2 topLeft = box.toFrame({palm.xmin, palm.ymin});
        const Vec2 bottomRight = box.toFrame({palm.xmax, palm.ymax});
        // Box centre and size in frame pixels, turned by the line from the wrist to the middle
        // knuckle keypoint.
        const RotatedRect region{
            {(topLeft.x + bottomRight.x) / 2, (topLeft.y + bottomRight.y) / 2},
            bottomRight.x - topLeft.x,
            bottomRight.y - topLeft.y,
            rotation_towards(box.toFrame(palm.keypoints[kWrist]),
                             box.toFrame(palm.keypoints[kMiddleKnuckle]), std::numbers::pi / 2)};
        const RotatedRect crop = transformed(region, kPalmToHand);
        // Also skips a palm that overlaps one added earlier in this loop.
        if (!overlaps_any(crop, crops)) {
            crops.push_back(crop);
        }
    }
    return true;
}

bool HandPipeline::track(const BgraFrame& frame, const std::vector<RotatedRect>& crops,
                         std::vector<HandObservation>& hands, std::string& error) {
    std::vector<HandObservation> found;
    std::vector<RotatedRect> next;
    bool lost = false;
    std::array<Vec2, kHandJointCount> joints;
    for (const RotatedRect& crop : crops) {
        // Every crop reuses the single landmark input, one model run after another.
        fill_crop(frame, crop, kLandmarkSize, landmarks_->input(), scratch_);
        if (!landmarks_->run(error)) {
            return false;
        }
        const float presence = landmarks_->output(1)[0];
        const std::span<const float> raw = landmarks_->output(0);
        for (int i = 0; i < kHandJointCount; ++i) {
            joints[i] =
                rect_point(crop, raw[3 * i] / kLandmarkSize, raw[3 * i + 1] / kLandmarkSize);
        }
        const std::optional<RotatedRect> following = tracking_rect(joints);
        // The negated test also counts a NaN presence as lost.
        if (!(presence >= kMinPresence) || !following) {
            lost = true;
            continue;
        }
        if (overlaps_any(*following, next)) {
            // Tracked crops come before new palm crops, so the hand already followed keeps its
            // place.
            continue;  // two crops converged on one hand
        }
        next.push_back(*following);
        found.push_back(hand_observation(joints, frame.width, frame.height, presence));
    }
    // A crop whose hand was not found drops out here.
    tracked_ = std::move(next);
    lost_ = lost;
    // Reached only on success; when a model fails, `hands` keeps its previous contents.
    hands = std::move(found);
    return true;
}

}  // namespace morvi::vision
