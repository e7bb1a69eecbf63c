/*
 * Lets a graph that works in short steps answer for a whole window. The constructor opens the
 * inner graph with its own step interface and allocates two input arrays. predict loads the
 * caller's state into them, runs the steps in order while feeding each new state back, and returns
 * the peak probability with the final state. Those arrays are members that predict overwrites, so
 * calls on one object must not overlap.
 */
#include "Sonqua/Audio/SileroWindowBackend.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Platform/ML/ModelBackendRegistry.h"
#include "Platform/ML/ModelError.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/SileroVadExport.h"
#include "Sonqua/Shared/ML/MultiArrayFloats.h"

namespace sonqua {

namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;

constexpr std::size_t windowSamples = 4096;
// 4096 / 512 gives 8. The division must be exact, or the samples left over at the end of the
// window would go unscored.
constexpr std::size_t steps = windowSamples / SileroVadExport::stepSamples;
constexpr std::size_t width = SileroVadExport::stateWidth;

// The input's values in row-major order, whatever its strides and element type.
std::vector<float> read(const platform::DictionaryFeatureProvider& inputs, const char* name,
                        std::size_t count, const std::filesystem::path& bundle) {
    const auto array = inputs.multiArray(name);
    // The exact count matters because predict copies from the result by fixed offsets without
    // further bounds checks.
    if (!array || array->count() != count) {
        throw platform::ModelError::invalidInput(bundle, name, "it is missing or of the wrong size");
    }
    return MultiArrayFloats::readFloats(*array);
}

} // namespace

SileroWindowBackend::SileroWindowBackend(const platform::ModelBackendContext& context)
    : bundle_(context.bundle) {
    // Only the description is replaced, since the inner graph takes one step rather than a window;
    // the bundle and the other settings carry over.
    platform::ModelBackendContext step = context;
    step.description = SileroVadExport::stepInterface();
    graph_ = platform::ModelBackendRegistry::make(platform::onnxBackendName, step);
    stepAudio_ = MultiArray::make({1, SileroVadExport::contextSamples + SileroVadExport::stepSamples},
                                  MultiArrayDataType::float32);
    // Row 0 holds the hidden vector and row 1 the cell vector, so the cell values start at offset
    // width.
    stepState_ = MultiArray::make({2, 1, width}, MultiArrayDataType::float32);
}

// Has to run before a model that names this back end is loaded; VadManager calls it ahead of each
// load.
void SileroWindowBackend::registerOnce() {
    platform::ModelBackendRegistry::addIfAbsent(std::string(SileroVadExport::backendName),
                                                [](const platform::ModelBackendContext& context) {
                                                    return std::make_unique<SileroWindowBackend>(context);
                                                });
}

platform::DictionaryFeatureProvider
SileroWindowBackend::predict(const platform::DictionaryFeatureProvider& inputs,
                             const platform::ModelState::Buffers*) {
    const std::vector<float> audio =
        read(inputs, "audio_input", SileroVadExport::contextSamples + windowSamples, bundle_);
    // Both halves are rewritten from the inputs on each call, so a call that failed midway leaves
    // nothing behind for the next. The unnamed buffers argument is unused: state travels through
    // the named inputs and outputs.
    float* state = stepState_->data<float>();
    std::ranges::copy(read(inputs, "hidden_state", width, bundle_), state);
    std::ranges::copy(read(inputs, "cell_state", width, bundle_), state + width);

    const std::string audioName(SileroVadExport::audioInput);
    const std::string stateName(SileroVadExport::stateInput);
    const platform::DictionaryFeatureProvider stepInputs({{audioName, stepAudio_}, {stateName, stepState_}});
    float largest = 0;
    // The last step, 7, starts at 3584 and copies 64 + 512 = 576 values, ending exactly at the
    // 4160 that were read.
    for (std::size_t step = 0; step < steps; ++step) {
        // Step k's context is the 64 samples before its own 512: the window's context for the first.
        std::memcpy(stepAudio_->data<float>(), audio.data() + step * SileroVadExport::stepSamples,
                    stepAudio_->count() * sizeof(float));
        const platform::DictionaryFeatureProvider outputs = graph_->predict(stepInputs, nullptr);
        const auto probability = outputs.multiArray(std::string(SileroVadExport::probabilityOutput));
        const auto next = outputs.multiArray(std::string(SileroVadExport::stateOutput));
        if (!probability || probability->count() != 1 || !next || next->count() != 2 * width) {
            throw platform::ModelError::predictionFailed(bundle_, "the graph gave no probability or state");
        }
        // The first step assigns rather than compares, so the starting 0 never competes with real
        // values. Steps of 0.1, 0.7 and 0.3 leave 0.7.
        largest = step == 0 ? static_cast<float>(probability->number(0))
                            : std::max(largest, static_cast<float>(probability->number(0)));
        // The order of steps matters: each one starts from the state written here, and after the
        // last one the array holds the window's final state.
        std::ranges::copy(MultiArrayFloats::readFloats(*next), state);
    }
    return platform::DictionaryFeatureProvider(std::map<std::string, std::shared_ptr<MultiArray>>{
        {"vad_output", MultiArrayFloats::makeFloat32({1, 1}, {&largest, 1})},
        {"new_hidden_state", MultiArrayFloats::makeFloat32({1, width}, {state, width})},
        {"new_cell_state", MultiArrayFloats::makeFloat32({1, width}, {state + width, width})},
    });
}

} // namespace sonqua
