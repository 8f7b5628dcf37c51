#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "analysis/detector.h"

namespace morvi::test {

// What the detector answers to one analysis: the results of each request, none for a request
// that fails.
struct DetectorStep {
    std::optional<std::vector<FaceObservation>> faces;
    std::optional<std::vector<HandObservation>> hands;
};

// A detector that plays back the steps a test lines up, one per analysis; once they run out it
// keeps answering with the last one. A failing request keeps the previous results, like the
// real detector.
class ScriptedDetector final : public Detector {
  public:
    explicit ScriptedDetector(std::deque<DetectorStep>& steps) : steps_(steps) {}

    bool performFace(const BgraFrame& image) override {
        lastImage = image;
        if (!steps_.empty()) {
            current_ = steps_.front();
            steps_.pop_front();
        }
        if (!current_.faces)
            return false;
        faces_ = *current_.faces;
        return true;
    }
    bool performHands(const BgraFrame&) override {
        if (!current_.hands)
            return false;
        hands_ = *current_.hands;
        return true;
    }
    const std::vector<FaceObservation>& faceResults() const override { return faces_; }
    const std::vector<HandObservation>& handResults() const override { return hands_; }

    BgraFrame lastImage;  // the analysis image of the last face request

  private:
    std::deque<DetectorStep>& steps_;
    DetectorStep current_{std::vector<FaceObservation>{}, std::vector<HandObservation>{}};
    std::vector<FaceObservation> faces_;
    std::vector<HandObservation> hands_;
};

}  // namespace morvi::test
