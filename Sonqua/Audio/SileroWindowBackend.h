#pragma once

#include <memory>

#include "Platform/ML/ModelBackend.h"
#include "Platform/ML/MultiArray.h"

namespace sonqua {

// Runs the detector's 4096-sample window on the Silero export that takes 512 samples a step: eight steps,
// each after the 64 samples before it (the window's context for the first), the hidden and cell vectors
// stacked into the graph's one state on the way in and split back on the way out. The window's probability
// is the largest of its steps': speech anywhere in the window makes it speech, so an onset late in a window
// or a short word between pauses is not averaged away. Registered under SileroVadExport::backendName.
class SileroWindowBackend : public platform::ModelBackend {
public:
    // Throws ModelError, as the graph's own load does.
    explicit SileroWindowBackend(const platform::ModelBackendContext& context);

    // Adds the back end to the process's table once; safe from any thread.
    static void registerOnce();

    platform::DictionaryFeatureProvider predict(const platform::DictionaryFeatureProvider& inputs,
                                                const platform::ModelState::Buffers* state) override;

private:
    std::filesystem::path bundle_;
    std::unique_ptr<platform::ModelBackend> graph_;
    // One step's inputs, refilled for every step.
    std::shared_ptr<platform::MultiArray> stepAudio_;
    std::shared_ptr<platform::MultiArray> stepState_;
};

} // namespace sonqua
