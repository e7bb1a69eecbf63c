/*
 * Copies the file name constants of the diarizer families and the speaker embedder into sets of
 * owned strings; a new constant in the header becomes a required file only once it is listed here.
 */
#include "Sonqua/Shared/Catalogue/ModelNames/Diarizers.h"

#include "Sonqua/Shared/Catalogue/ModelNames/NameSet.h"

namespace sonqua::ModelNames {

std::set<std::string> Diarizer::requiredModels() {
    return nameSet({segmentationFile, embeddingFile});
}

std::set<std::string> OfflineDiarizer::requiredModels() {
    return nameSet({segmentationFile, fbankFile, embeddingFile, pldaRhoFile, pldaParameters});
}

std::set<std::string> CampPlus::requiredModels() {
    return nameSet({preprocessorFile, modelFile});
}

std::set<std::string> Nemotron3::requiredAssets() {
    return nameSet({silenceEmbeddingFile, preEncodeProjectionFile});
}

} // namespace sonqua::ModelNames
