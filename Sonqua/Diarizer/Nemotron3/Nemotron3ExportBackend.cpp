/*
 * Runs the exported graph on the platform's ONNX backend and adds a finer prediction array to its
 * outputs. Once registerOnce has put the factory in the registry, the constructor creates the
 * inner backend and predict forwards inputs and state to it unchanged.
 */
#include "Sonqua/Diarizer/Nemotron3/Nemotron3ExportBackend.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Platform/ML/ModelBackendRegistry.h"
#include "Platform/ML/ModelError.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/Nemotron3DiarizationExport.h"
#include "Sonqua/Shared/ML/MultiArrayFloats.h"

namespace sonqua {

using NemotronExport = Nemotron3DiarizationExport;

Nemotron3ExportBackend::Nemotron3ExportBackend(const platform::ModelBackendContext& context)
    : bundle_(context.bundle) {
    // A copy, because the inner backend needs the description of the graph itself, while the
    // caller's context must stay as it is.
    platform::ModelBackendContext graph = context;
    graph.description = NemotronExport::graphInterface();
    graph_ = platform::ModelBackendRegistry::make(platform::onnxBackendName, graph);
}

void Nemotron3ExportBackend::registerOnce() {
    platform::ModelBackendRegistry::addIfAbsent(std::string(NemotronExport::backendName),
                                                [](const platform::ModelBackendContext& context) {
                                                    return std::make_unique<Nemotron3ExportBackend>(context);
                                                });
}

platform::DictionaryFeatureProvider
Nemotron3ExportBackend::predict(const platform::DictionaryFeatureProvider& inputs,
                                const platform::ModelState::Buffers* state) {
    platform::DictionaryFeatureProvider outputs = graph_->predict(inputs, state);
    const auto coarse = outputs.multiArray("speaker_preds");
    // The row arithmetic below steps by the fixed speaker count, so another last dimension would
    // misalign the rows.
    if (!coarse || coarse->shape().size() != 3 || coarse->shape()[2] != NemotronExport::speakers) {
        throw platform::ModelError::predictionFailed(bundle_, "the graph gave no speaker predictions");
    }
    const std::size_t frames = coarse->shape()[1];
    const std::vector<float> rows = MultiArrayFloats::readFloats(*coarse);
    std::vector<float> fine;
    fine.reserve(rows.size() * NemotronExport::upsampling);
    // Repeats rows without interpolation: coarse frame 2 fills the fine rows from 2 * upsampling
    // up to 3 * upsampling - 1.
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const auto row = rows.begin() + static_cast<std::ptrdiff_t>(frame * NemotronExport::speakers);
        for (std::size_t copy = 0; copy < NemotronExport::upsampling; ++copy) {
            fine.insert(fine.end(), row, row + static_cast<std::ptrdiff_t>(NemotronExport::speakers));
        }
    }
    std::map<std::string, std::shared_ptr<platform::MultiArray>> all;
    for (const std::string& name : outputs.featureNames()) {
        all[name] = outputs.multiArray(name);
    }
    // Added after the graph's own outputs, so it would replace one of the same name.
    all["speaker_preds_10ms"] = MultiArrayFloats::makeFloat32(
        {1, frames * NemotronExport::upsampling, NemotronExport::speakers}, fine);
    return platform::DictionaryFeatureProvider(std::move(all));
}

} // namespace sonqua
