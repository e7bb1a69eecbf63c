#include "Platform/ML/Onnx/OnnxSession.h"

#include <malloc.h>

#include <optional>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "Platform/Foundation/MappedFile.h"
#include "Platform/ML/Onnx/OnnxWeightsInPlace.h"

namespace platform::onnx {

OnnxValue& OnnxValue::operator=(OnnxValue&& other) noexcept {
    if (this != &other) {
        if (value_ != nullptr) {
            api_->releaseValue(value_);
        }
        api_ = other.api_;
        value_ = other.value_;
        other.value_ = nullptr;
    }
    return *this;
}

OnnxValue::~OnnxValue() {
    if (value_ != nullptr) {
        api_->releaseValue(value_);
    }
}

Value* OnnxValue::release() {
    Value* value = value_;
    value_ = nullptr;
    return value;
}

namespace {

// Graphs of this size and more have their weights read in place, run without the runtime's arena, and
// have the heap trimmed once loaded and after each run.
constexpr std::uintmax_t largeGraphBytes = std::uintmax_t{64} << 20;
// Weights smaller than this stay in the graph: reading each from the file costs more than it saves.
constexpr std::size_t inPlaceWeightBytes = 64 << 10;

// Session options released however the constructor leaves.
struct Options {
    explicit Options(const OnnxRuntime& runtime) : api(runtime.api()) {
        runtime.check(api.createSessionOptions(&options), "cannot make session options");
    }
    ~Options() { api.releaseSessionOptions(options); }
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;

    const Api& api;
    SessionOptions* options = nullptr;
};

} // namespace

OnnxSession::OnnxSession(OnnxRuntime& runtime, const std::filesystem::path& graph, int threads)
    : runtime_(runtime), api_(runtime.api()) {
    Env* environment = runtime.environment();
    Options made(runtime);
    SessionOptions* options = made.options;
    // The calling thread counts as one of the intra-op threads, so one thread starts no pool at all.
    runtime.check(api_.setIntraOpNumThreads(options, threads), "cannot set the thread count");
    runtime.check(api_.setInterOpNumThreads(options, 1), "cannot set the thread count");
    runtime.check(api_.setSessionExecutionMode(options, ExecutionMode::sequential),
                  "cannot set the execution mode");
    runtime.check(api_.setSessionGraphOptimizationLevel(options, GraphOptimizationLevel::all),
                  "cannot set the optimization level");
    // The pool's threads spin between the parallel steps of a run, for waking each of them at each step
    // cost a windowed pass on four threads a fifth more than one pass on the same graphs; they stop
    // spinning once the run returns, so a model at rest takes no CPU.
    runtime.check(api_.addSessionConfigEntry(options, "session.intra_op.allow_spinning", "1"),
                  "cannot let threads spin during a run");
    runtime.check(api_.addSessionConfigEntry(options, "session.force_spinning_stop", "1"),
                  "cannot stop idle threads spinning");
    runtime.check(api_.addSessionConfigEntry(options, "session.inter_op.allow_spinning", "0"),
                  "cannot stop idle threads spinning");
    runtime.check(api_.setSessionLogSeverityLevel(options, static_cast<int>(LoggingLevel::error)),
                  "cannot set the log level");
    const std::string path = graph.string();
    std::error_code unknownSize;
    const std::uintmax_t graphBytes = std::filesystem::file_size(graph, unknownSize);
    const bool large = !unknownSize && graphBytes >= largeGraphBytes;
    // A large graph's activations come from the C library's heap rather than the runtime's arena, which
    // keeps the most any run needed for the session's life: after a 29 s pass the app held 920 MB, and a
    // later pass in windows peaked at 1.5x the graphs, where a fresh process peaks at 1.35x.
    large_ = large;
    if (large) {
        runtime.check(api_.disableCpuMemArena(options), "cannot leave the memory arena out");
    }
    // A large self-contained graph is handed over with its weights referring to their places in the file,
    // so the runtime reads them from there rather than parsing them out of the graph and copying them.
    std::optional<std::string> inPlace;
    if (large) {
        const MappedFile file(graph);
        inPlace = graphWithWeightsInPlace(file.bytes(), graph.filename().string(), inPlaceWeightBytes);
    }
    if (inPlace) {
        const std::string folder = graph.parent_path().string();
        runtime.check(api_.addSessionConfigEntry(
                          options, "session.model_external_initializers_file_folder_path", folder.c_str()),
                      "cannot say where the graph's weights are");
        runtime.check(
            api_.createSessionFromArray(environment, inPlace->data(), inPlace->size(), options, &session_),
            "the runtime refused it");
    } else {
        runtime.check(api_.createSession(environment, path.c_str(), options, &session_),
                      "the runtime refused it");
    }
    // The C library keeps in its heap what the runtime freed while loading (for a graph parsed whole, the
    // parse of its weights: half a gigabyte for the recognizer's encoder); it goes back to the system here.
    if (large) {
        malloc_trim(0);
    }
    try {
        runtime.check(api_.createCpuMemoryInfo(AllocatorKind::arena, MemoryKind::standard, &memory_),
                      "cannot describe memory");
        std::size_t inputCount = 0;
        std::size_t outputCount = 0;
        runtime.check(api_.sessionGetInputCount(session_, &inputCount), "cannot count the graph's inputs");
        runtime.check(api_.sessionGetOutputCount(session_, &outputCount), "cannot count the graph's outputs");
        for (std::size_t i = 0; i < inputCount; ++i) {
            inputs_.push_back(port(i, true));
        }
        for (std::size_t i = 0; i < outputCount; ++i) {
            outputs_.push_back(port(i, false));
        }
    } catch (...) {
        if (memory_ != nullptr) {
            api_.releaseMemoryInfo(memory_);
        }
        api_.releaseSession(session_);
        throw;
    }
}

OnnxSession::~OnnxSession() {
    api_.releaseMemoryInfo(memory_);
    api_.releaseSession(session_);
}

GraphPort OnnxSession::port(std::size_t index, bool input) const {
    GraphPort result;
    Allocator* allocator = nullptr;
    runtime_.check(api_.getAllocatorWithDefaultOptions(&allocator), "cannot reach the runtime's allocator");
    char* name = nullptr;
    runtime_.check(input ? api_.sessionGetInputName(session_, index, allocator, &name)
                         : api_.sessionGetOutputName(session_, index, allocator, &name),
                   "cannot read a port's name");
    result.name = name != nullptr ? name : "";
    runtime_.takeMessage(api_.allocatorFree(allocator, name));

    TypeInfo* info = nullptr;
    runtime_.check(input ? api_.sessionGetInputTypeInfo(session_, index, &info)
                         : api_.sessionGetOutputTypeInfo(session_, index, &info),
                   "cannot read a port's type");
    ValueKind kind = ValueKind::unknown;
    Status* failure = api_.getOnnxTypeFromTypeInfo(info, &kind);
    const TensorInfo* tensor = nullptr;
    if (failure == nullptr && kind == ValueKind::tensor) {
        failure = api_.castTypeInfoToTensorInfo(info, &tensor);
    }
    std::size_t rank = 0;
    if (failure == nullptr && tensor != nullptr) {
        failure = api_.getTensorElementType(tensor, &result.type);
        if (failure == nullptr) {
            failure = api_.getDimensionsCount(tensor, &rank);
        }
        if (failure == nullptr) {
            result.dims.assign(rank, -1);
            failure = api_.getDimensions(tensor, result.dims.data(), rank);
        }
    }
    api_.releaseTypeInfo(info);
    runtime_.check(failure, "cannot read a port's shape");
    return result;
}

OnnxValue OnnxSession::wrap(void* data, std::size_t byteCount, const std::vector<std::int64_t>& dims,
                            ElementType type) const {
    Value* value = nullptr;
    runtime_.check(
        api_.createTensorWithDataAsOrtValue(memory_, data, byteCount, dims.data(), dims.size(), type, &value),
        "cannot pass an input");
    return OnnxValue(&api_, value);
}

std::vector<TensorOutput> OnnxSession::run(const std::vector<const char*>& inputNames,
                                           const std::vector<const Value*>& inputs,
                                           const std::vector<const char*>& outputNames) const {
    std::vector<Value*> produced(outputNames.size(), nullptr);
    Status* status = api_.run(session_, nullptr, inputNames.data(), inputs.data(), inputs.size(),
                              outputNames.data(), outputNames.size(), produced.data());
    // What the run freed goes back to the system, so that a process between passes holds the graphs and
    // little more.
    if (large_) {
        malloc_trim(0);
    }
    std::vector<TensorOutput> results;
    results.reserve(produced.size());
    for (Value* value : produced) {
        TensorOutput output;
        output.value = OnnxValue(&api_, value);
        results.push_back(std::move(output));
    }
    runtime_.check(status, "the run failed");
    for (std::size_t i = 0; i < results.size(); ++i) {
        TensorOutput& output = results[i];
        int isTensor = 0;
        if (output.value.get() == nullptr) {
            throw RuntimeFailure(fmt::format("the graph gave nothing for \"{}\"", outputNames[i]));
        }
        runtime_.check(api_.isTensor(output.value.get(), &isTensor), "cannot read an output");
        if (isTensor == 0) {
            throw RuntimeFailure(fmt::format("the graph's output \"{}\" is not a tensor", outputNames[i]));
        }
        TensorInfo* info = nullptr;
        runtime_.check(api_.getTensorTypeAndShape(output.value.get(), &info),
                       "cannot read an output's shape");
        std::size_t rank = 0;
        Status* failure = api_.getTensorElementType(info, &output.type);
        if (failure == nullptr) {
            failure = api_.getDimensionsCount(info, &rank);
        }
        if (failure == nullptr) {
            output.dims.assign(rank, 0);
            failure = api_.getDimensions(info, output.dims.data(), rank);
        }
        api_.releaseTensorInfo(info);
        runtime_.check(failure, "cannot read an output's shape");
        runtime_.check(api_.getTensorMutableData(output.value.get(), &output.data), "cannot read an output");
    }
    return results;
}

} // namespace platform::onnx
