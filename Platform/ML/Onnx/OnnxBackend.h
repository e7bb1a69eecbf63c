#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ML/ModelBackend.h"
#include "Platform/ML/Onnx/OnnxRuntime.h"
#include "Platform/ML/Onnx/OnnxSession.h"

namespace platform::onnx {

// Runs a bundle's ONNX graph through ONNX Runtime. At load the graph's own inputs and outputs are read
// and checked against the bundle's description and its mapping (names, element types, shapes), so a
// bundle that does not fit its graph fails then, naming the port and both sides. An array whose layout
// and element type fit the graph reaches the runtime without a copy; a cast or a stride costs one copy.
// Bundle states are graph input and output pairs, written back into the state after each prediction.
class OnnxBackend : public ModelBackend {
public:
    // Throws ModelError.
    explicit OnnxBackend(const ModelBackendContext& context, OnnxRuntime& runtime = OnnxRuntime::shared());

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const ModelState::Buffers* state) override;

    // Threads one prediction may use: what the session was made with.
    int threadCount() const { return threads_; }

private:
    enum class Source { input, state, constant };

    // Where each graph input's value comes from, in the graph's order.
    struct Feed {
        std::string graphName;
        ElementType graphType;
        std::vector<std::int64_t> graphDims;
        Source source;
        // The bundle input or state, or the constant's graph input.
        std::string key;
    };
    // What a requested graph output becomes: a bundle output, a state, or both.
    struct Yield {
        std::string graphName;
        ElementType graphType;
        std::string key;
        bool isState;
        // Its place among the graph outputs asked for, each asked for once.
        std::size_t output = 0;
    };

    void plan(const OnnxGraphMapping& mapping);
    void planInputs(const OnnxGraphMapping& mapping);
    void planOutputs(const OnnxGraphMapping& mapping);
    void planStates(const OnnxGraphMapping& mapping);
    void planConstants(const OnnxGraphMapping& mapping);
    const GraphPort& graphInput(const std::string& name, const std::string& port) const;
    const GraphPort& graphOutput(const std::string& name, const std::string& port) const;
    void claimGraphInput(const std::string& name, const std::string& port);

    std::filesystem::path bundle_;
    ModelDescription description_;
    int threads_ = 1;
    std::unique_ptr<OnnxSession> session_;
    std::vector<Feed> feeds_;
    std::vector<Yield> yields_;
    std::vector<std::string> outputNames_;
    // The constants' values, in the graph's types.
    std::map<std::string, std::vector<std::byte>> constants_;
    std::map<std::string, std::string> claimedInputs_;
};

} // namespace platform::onnx
