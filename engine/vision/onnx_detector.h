#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "analysis/detector.h"

namespace Ort {
struct Env;
}

namespace morvi {

namespace vision {
class FacePipeline;
class HandPipeline;
}  // namespace vision

// Face landmarks and hand pose on ONNX Runtime, one thread. The models are loaded on the first
// request that needs them (so on the caller's queue, never at construction); a model that is
// missing or unreadable is reported once in the log and makes that request fail from then on.
// Not thread-safe: use it from one queue.
class OnnxDetector final : public Detector {
  public:
    // The installed models beside the program when it runs from an installation, otherwise the
    // folder the build converted them into.
    static std::filesystem::path defaultModelDirectory();
    // The models for the program at `program`: the installed ones beside it where they exist,
    // otherwise the build's folder (also for an empty path).
    static std::filesystem::path modelDirectoryFor(const std::filesystem::path& program);

    explicit OnnxDetector(std::filesystem::path modelDirectory = defaultModelDirectory());
    ~OnnxDetector() override;

    bool performFace(const BgraFrame& image) override;
    bool performHands(const BgraFrame& image) override;
    const std::vector<FaceObservation>& faceResults() const override { return faces_; }
    const std::vector<HandObservation>& handResults() const override { return hands_; }

  private:
    Ort::Env* environment();
    template <typename Pipeline>
    Pipeline* ready(std::unique_ptr<Pipeline>& pipeline, bool& tried, const char* what);

    std::filesystem::path directory_;
    std::unique_ptr<Ort::Env> env_;  // outlives the pipelines' sessions
    bool envFailed_ = false;
    bool faceTried_ = false;
    bool handTried_ = false;
    std::unique_ptr<vision::FacePipeline> face_;
    std::unique_ptr<vision::HandPipeline> hand_;
    std::vector<FaceObservation> faces_;
    std::vector<HandObservation> hands_;
    std::vector<FaceObservation> nextFaces_;
    std::vector<HandObservation> nextHands_;
    bool faceDetectorRan_ = false;  // in the last face request, for the hand request after it
};

}  // namespace morvi
