#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Ort {
struct Env;
}

namespace morvi::vision {

// What a model file must offer: one NCHW float input of this shape and at least as many float
// outputs as listed, each with exactly the listed number of values.
struct ModelShape {
    std::vector<std::int64_t> input;
    std::vector<std::size_t> outputs;
};

// One ONNX model run on the calling thread only. The model owns its input and output buffers;
// the runtime reads and writes them in place, so a run allocates nothing of its own.
class OnnxModel {
  public:
    // Null with a readable `error` when the file is missing, unreadable, not a model, or shaped
    // differently.
    static std::unique_ptr<OnnxModel> load(Ort::Env& env, const std::filesystem::path& file,
                                           const ModelShape& shape, std::string& error);
    ~OnnxModel();

    // Where the caller writes the input (as many values as the input shape holds).
    std::span<float> input();

    // Runs the model on input(); false with `error` when ONNX Runtime fails. On success each
    // listed output holds the values of this run until the next one.
    bool run(std::string& error);
    std::span<const float> output(std::size_t index) const;

  private:
    struct Session;
    explicit OnnxModel(std::unique_ptr<Session> session);
    std::unique_ptr<Session> session_;
};

}  // namespace morvi::vision
