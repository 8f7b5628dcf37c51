/*
 * Loads one ONNX model into a single-threaded session, refuses it unless its input and outputs fit
 * a ModelShape, and binds fixed tensors over buffers the model owns. load opens the file, checks
 * the shape, copies the input and output names into strings, then builds pointer arrays and
 * tensors over those strings and vectors, all kept in the Session behind the pointer. After load a
 * caller writes into input(), calls run() and reads output(i); the same buffers serve every run,
 * so an output holds the latest run's values.
 */
#include "vision/onnx_model.h"

#include <onnxruntime_cxx_api.h>

namespace morvi::vision {

// The pointer vectors point into the name strings and the tensors into the value vectors, so none
// of those vectors may be resized or reassigned once load has built them.
struct OnnxModel::Session {
    Ort::Session session;
    ModelShape shape;
    std::vector<std::string> inputName;
    std::vector<std::string> outputNames;
    std::vector<const char*> inputNamePointers;
    std::vector<const char*> outputNamePointers;
    std::vector<float> inputValues;
    std::vector<std::vector<float>> outputValues;
    // Tensors over the buffers above, made once.
    std::vector<Ort::Value> inputTensor;
    std::vector<Ort::Value> outputTensors;
};

namespace {

// One thread inside each operator and one across operators, with operators run in sequence,
// matching the one-thread use the class promises.
Ort::SessionOptions single_threaded() {
    Ort::SessionOptions options;
    options.SetIntraOpNumThreads(1);
    options.SetInterOpNumThreads(1);
    options.SetExecutionMode(ExecutionMode::ORT_SEQUENTIAL);
    options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
    return options;
}

// An empty list gives 1, as for a scalar; {1, 896, 16} gives 14336. Returning 0 for a negative
// dimension makes a dynamic output fail check_shape's count comparison.
std::size_t element_count(const std::vector<std::int64_t>& dims) {
    std::size_t count = 1;
    for (std::int64_t d : dims) {
        if (d < 0) {
            return 0;  // dynamic dimension: not what the pipeline was built for
        }
        count *= static_cast<std::size_t>(d);
    }
    return count;
}

std::vector<std::int64_t> output_dims(Ort::Session& session, std::size_t index) {
    const Ort::TypeInfo type = session.GetOutputTypeInfo(index);
    return type.GetTensorTypeAndShapeInfo().GetShape();
}

// Empty when the session fits, else the first mismatch. The input must match dimension for
// dimension, so a dynamic input dimension (reported as -1) is refused; outputs are compared only
// by element count, and outputs beyond those listed are never checked or bound.
std::string check_shape(Ort::Session& session, const ModelShape& shape) {
    if (session.GetInputCount() != 1) {
        return "expected one input";
    }
    // The shape info is a view into its type info, which must stay alive while it is read.
    const Ort::TypeInfo inputType = session.GetInputTypeInfo(0);
    const auto input = inputType.GetTensorTypeAndShapeInfo();
    if (input.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT ||
        input.GetShape() != shape.input) {
        return "unexpected input shape";
    }
    if (session.GetOutputCount() < shape.outputs.size()) {
        return "too few outputs";
    }
    for (std::size_t i = 0; i < shape.outputs.size(); ++i) {
        const Ort::TypeInfo outputType = session.GetOutputTypeInfo(i);
        const auto output = outputType.GetTensorTypeAndShapeInfo();
        if (output.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT ||
            element_count(output.GetShape()) != shape.outputs[i]) {
            return "unexpected shape of output " + std::to_string(i);
        }
    }
    return {};
}

}  // namespace

OnnxModel::OnnxModel(std::unique_ptr<Session> session) : session_(std::move(session)) {}
OnnxModel::~OnnxModel() = default;

std::unique_ptr<OnnxModel> OnnxModel::load(Ort::Env& env, const std::filesystem::path& file,
                                           const ModelShape& shape, std::string& error) {
    std::error_code ec;
    // The error_code overload does not throw, so a missing or unreachable path ends in a plain
    // message instead of a runtime exception.
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = file.string() + ": no such model file";
        return nullptr;
    }
    try {
        Ort::Session session(env, file.c_str(), single_threaded());
        if (std::string problem = check_shape(session, shape); !problem.empty()) {
            error = file.string() + ": " + problem;
            return nullptr;
        }
        // The session moves into its heap state first, so the names and tensors below are made on
        // the object that lives on.
        auto state = std::make_unique<Session>(
            Session{std::move(session), shape, {}, {}, {}, {}, {}, {}, {}, {}});
        Ort::AllocatorWithDefaultOptions allocator;
        // The allocated name is freed at the end of this statement; the std::string copy keeps it.
        state->inputName.push_back(state->session.GetInputNameAllocated(0, allocator).get());
        for (std::size_t i = 0; i < shape.outputs.size(); ++i) {
            state->outputNames.push_back(state->session.GetOutputNameAllocated(i, allocator).get());
        }
        // Pointers are taken only after every name is pushed, so no later push_back can move the
        // strings under them.
        for (const std::string& name : state->inputName) {
            state->inputNamePointers.push_back(name.c_str());
        }
        for (const std::string& name : state->outputNames) {
            state->outputNamePointers.push_back(name.c_str());
        }
        const Ort::MemoryInfo memory =
            Ort::MemoryInfo::CreateCpu(OrtDeviceAllocator, OrtMemTypeDefault);
        // The tensor wraps the buffer without copying, so writes through input() are what the next
        // run reads.
        state->inputValues.resize(element_count(shape.input));
        state->inputTensor.push_back(Ort::Value::CreateTensor<float>(
            memory, state->inputValues.data(), state->inputValues.size(), shape.input.data(),
            shape.input.size()));
        state->outputValues.resize(shape.outputs.size());
        for (std::size_t i = 0; i < shape.outputs.size(); ++i) {
            // The model's own dimensions, which check_shape showed multiply to shape.outputs[i],
            // so buffer and tensor agree in size.
            const std::vector<std::int64_t> dims = output_dims(state->session, i);
            std::vector<float>& values = state->outputValues[i];
            values.resize(shape.outputs[i]);
            state->outputTensors.push_back(Ort::Value::CreateTensor<float>(
                memory, values.data(), values.size(), dims.data(), dims.size()));
        }
        // The constructor is private, so make_unique cannot reach it.
        return std::unique_ptr<OnnxModel>(new OnnxModel(std::move(state)));
    } catch (const std::exception& e) {
        error = file.string() + ": " + e.what();
        return nullptr;
    }
}

std::span<float> OnnxModel::input() {
    return session_->inputValues;
}

std::span<const float> OnnxModel::output(std::size_t index) const {
    // at() throws std::out_of_range for an index past the listed outputs.
    return session_->outputValues.at(index);
}

bool OnnxModel::run(std::string& error) {
    Session& s = *session_;
    try {
        // Outputs are bound in advance, so ONNX Runtime writes into outputValues instead of
        // returning new values; the single input was checked at load.
        s.session.Run(Ort::RunOptions{nullptr}, s.inputNamePointers.data(), s.inputTensor.data(), 1,
                      s.outputNamePointers.data(), s.outputTensors.data(), s.outputTensors.size());
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

}  // namespace morvi::vision
