#include "vision/onnx_detector.h"

#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

#include <onnxruntime_cxx_api.h>

#include "files/log.h"
#include "vision/face_pipeline.h"
#include "vision/hand_pipeline.h"
#include "vision/model_input.h"

namespace morvi {
namespace {

// ONNX Runtime's own telemetry writes a device identifier and an event database into the user's
// cache folder (Microsoft/DeveloperTools/.onnxruntime) while the first environment is created,
// before any call on that environment could switch it off, and later looks up its upload server
// on the network. Only its environment variable acts in time. It is set while the program and
// the engine are loaded, before main() and before any thread exists that could read the
// environment at the same moment.
[[gnu::constructor]] void keep_runtime_telemetry_off() {
    setenv("ORT_DISABLE_TELEMETRY", "1", 1);
}

}  // namespace

std::filesystem::path OnnxDetector::defaultModelDirectory() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return modelDirectoryFor(error ? std::filesystem::path() : program);
}

std::filesystem::path OnnxDetector::modelDirectoryFor(const std::filesystem::path& program) {
    // An installed program finds the models beside itself, wherever its prefix was moved to; a
    // program run from the build folder has none there and uses the folder the build wrote.
    if (!program.empty()) {
        // The kernel names the program by its real path, so the relative step may be taken
        // lexically.
        const std::filesystem::path installed =
            (program.parent_path() / MORVI_INSTALLED_MODEL_DIR_FROM_PROGRAM).lexically_normal();
        std::error_code error;
        if (std::filesystem::is_directory(installed, error)) {
            return installed;
        }
    }
    return MORVI_VISION_MODEL_DIR;
}

OnnxDetector::OnnxDetector(std::filesystem::path modelDirectory)
    : directory_(std::move(modelDirectory)) {}

OnnxDetector::~OnnxDetector() = default;

Ort::Env* OnnxDetector::environment() {
    if (!env_ && !envFailed_) {
        try {
            env_ = std::make_unique<Ort::Env>(ORT_LOGGING_LEVEL_WARNING, "morvi");
        } catch (const std::exception& e) {
            envFailed_ = true;
            log_warning(std::string("ONNX Runtime unavailable: ") + e.what());
        }
    }
    return env_.get();
}

template <typename Pipeline>
Pipeline* OnnxDetector::ready(std::unique_ptr<Pipeline>& pipeline, bool& tried, const char* what) {
    if (!tried) {
        tried = true;
        std::string error = "no ONNX Runtime environment";
        if (Ort::Env* env = environment()) {
            pipeline = Pipeline::load(*env, directory_, error);
        }
        if (!pipeline) {
            log_warning(std::string(what) + " unavailable: " + error);
        }
    }
    return pipeline.get();
}

bool OnnxDetector::performFace(const BgraFrame& image) {
    vision::FacePipeline* pipeline = ready(face_, faceTried_, "face detection");
    if (!pipeline || !vision::readable(image)) {
        return false;
    }
    std::string error;
    const bool ok = pipeline->run(image, nextFaces_, error);
    faceDetectorRan_ = pipeline->detectorRan();
    if (!ok) {
        log_warning("face detection failed: " + error);
        return false;
    }
    faces_.swap(nextFaces_);
    return true;
}

bool OnnxDetector::performHands(const BgraFrame& image) {
    vision::HandPipeline* pipeline = ready(hand_, handTried_, "hand detection");
    if (!pipeline || !vision::readable(image)) {
        return false;
    }
    std::string error;
    // A hand request follows the face request on the same frame.
    const bool faceDetectorRan = std::exchange(faceDetectorRan_, false);
    if (!pipeline->run(image, faceDetectorRan, nextHands_, error)) {
        log_warning("hand detection failed: " + error);
        return false;
    }
    hands_.swap(nextHands_);
    return true;
}

}  // namespace morvi
