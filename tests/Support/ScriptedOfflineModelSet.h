#pragma once

#include <vector>

#include "Platform/ML/Model.h"
#include "Sonqua/Diarizer/Offline/OfflineDiarizerModels.h"
#include "tests/Support/ScriptedOfflineDiarizerModels.h"

namespace tamsel::testing {

// The scripted bundles loaded as the offline diarizer's model set, with 128 psi values of 1.
inline sonqua::OfflineDiarizerModels loadedOfflineModels(const ScriptedOfflineDiarizerModels& scripted) {
    sonqua::OfflineDiarizerModels models;
    models.segmentationModel = platform::Model::load(scripted.bundle("Segmentation"));
    models.fbankModel = platform::Model::load(scripted.bundle("FBank"));
    models.embeddingModel = platform::Model::load(scripted.bundle("Embedding"));
    models.pldaRhoModel = platform::Model::load(scripted.bundle("PldaRho"));
    models.pldaPsi = std::vector<double>(128, 1.0);
    return models;
}

} // namespace tamsel::testing
