#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/ML/Onnx/OnnxApi.h"
#include "Platform/ML/Onnx/OnnxRuntime.h"

namespace platform::onnx {

// One input or output of a graph, as the graph itself declares it.
struct GraphPort {
    std::string name;
    // undefined for a port that carries no tensor.
    ElementType type = ElementType::undefined;
    // -1 for an axis that is not fixed.
    std::vector<std::int64_t> dims;
};

// A value the runtime made or wraps, released with it.
class OnnxValue {
public:
    OnnxValue() = default;
    OnnxValue(const Api* api, Value* value) : api_(api), value_(value) {}
    OnnxValue(OnnxValue&& other) noexcept : api_(other.api_), value_(other.value_) { other.value_ = nullptr; }
    OnnxValue& operator=(OnnxValue&& other) noexcept;
    OnnxValue(const OnnxValue&) = delete;
    OnnxValue& operator=(const OnnxValue&) = delete;
    ~OnnxValue();

    Value* get() const { return value_; }
    // Hands the value over; the caller releases it.
    Value* release();

private:
    const Api* api_ = nullptr;
    Value* value_ = nullptr;
};

// A tensor output as the runtime returned it.
struct TensorOutput {
    OnnxValue value;
    ElementType type = ElementType::undefined;
    std::vector<std::int64_t> dims;
    void* data = nullptr;
};

// A graph loaded into the runtime, with bounded threads that spin only while a run lasts: a desktop app
// holds several models, and the runtime's default of threads that go on spinning after a run would keep
// cores busy after every prediction. Throws RuntimeFailure.
class OnnxSession {
public:
    // The graph is opened by path, so that weights stored beside it in a data file are found.
    OnnxSession(OnnxRuntime& runtime, const std::filesystem::path& graph, int threads);
    ~OnnxSession();
    OnnxSession(const OnnxSession&) = delete;
    OnnxSession& operator=(const OnnxSession&) = delete;

    const Api& api() const { return api_; }
    const std::vector<GraphPort>& inputs() const { return inputs_; }
    const std::vector<GraphPort>& outputs() const { return outputs_; }

    // A tensor over caller memory, which must outlive the value.
    OnnxValue wrap(void* data, std::size_t byteCount, const std::vector<std::int64_t>& dims,
                   ElementType type) const;
    // Runs the graph on the named inputs and returns the named outputs in order.
    std::vector<TensorOutput> run(const std::vector<const char*>& inputNames,
                                  const std::vector<const Value*>& inputs,
                                  const std::vector<const char*>& outputNames) const;

private:
    GraphPort port(std::size_t index, bool input) const;

    OnnxRuntime& runtime_;
    const Api& api_;
    Session* session_ = nullptr;
    MemoryInfo* memory_ = nullptr;
    // A large graph runs without the runtime's arena, and the C library's heap is trimmed after each run.
    bool large_ = false;
    std::vector<GraphPort> inputs_;
    std::vector<GraphPort> outputs_;
};

} // namespace platform::onnx
