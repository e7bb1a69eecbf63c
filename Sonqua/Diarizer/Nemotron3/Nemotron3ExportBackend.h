#pragma once

#include <filesystem>
#include <memory>

#include "Platform/ML/ModelBackend.h"

namespace sonqua {

// Runs the meeting diarizer's bundle on the Nemotron 3 export, whose speaker probabilities come every
// 80 ms: the graph's outputs pass through, and "speaker_preds_10ms" gives each 80 ms row to the eight
// 10 ms frames it covers, the frames the diarizer's segments are cut at. Registered under
// Nemotron3DiarizationExport::backendName.
class Nemotron3ExportBackend : public platform::ModelBackend {
public:
    // Throws ModelError, as the graph's own load does.
    explicit Nemotron3ExportBackend(const platform::ModelBackendContext& context);

    // Adds the back end to the process's table once; safe from any thread.
    static void registerOnce();

    platform::DictionaryFeatureProvider predict(const platform::DictionaryFeatureProvider& inputs,
                                                const platform::ModelState::Buffers* state) override;

private:
    std::filesystem::path bundle_;
    std::unique_ptr<platform::ModelBackend> graph_;
};

} // namespace sonqua
