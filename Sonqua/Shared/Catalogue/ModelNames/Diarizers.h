#pragma once

#include <set>
#include <string>
#include <string_view>

// File names of the diarizers and the speaker embedder; Sortformer and LS-EEND have files of
// their own.
namespace sonqua::ModelNames {

// pyannote segmentation and WeSpeaker embedding: `diarizer`.
namespace Diarizer {
inline constexpr std::string_view segmentation = "pyannote_segmentation";
inline constexpr std::string_view segmentationFile = "pyannote_segmentation.mlmodelc";
inline constexpr std::string_view embedding = "wespeaker_v2";
inline constexpr std::string_view embeddingFile = "wespeaker_v2.mlmodelc";

std::set<std::string> requiredModels();
} // namespace Diarizer

// The offline diarization pipeline: `diarizer` with the variant "offline".
namespace OfflineDiarizer {
inline constexpr std::string_view segmentation = "Segmentation";
inline constexpr std::string_view fbank = "FBank";
inline constexpr std::string_view embedding = "Embedding";
inline constexpr std::string_view pldaRho = "PldaRho";
inline constexpr std::string_view segmentationFile = "Segmentation.mlmodelc";
inline constexpr std::string_view segmentationPath = segmentationFile;
inline constexpr std::string_view fbankFile = "FBank.mlmodelc";
inline constexpr std::string_view fbankPath = fbankFile;
inline constexpr std::string_view embeddingFile = "Embedding.mlmodelc";
inline constexpr std::string_view embeddingPath = embeddingFile;
inline constexpr std::string_view pldaRhoFile = "PldaRho.mlmodelc";
inline constexpr std::string_view pldaRhoPath = pldaRhoFile;
inline constexpr std::string_view pldaParameters = "plda-parameters.json";

std::set<std::string> requiredModels();
} // namespace OfflineDiarizer

// CAM++ speaker embedder: `campPlus`.
namespace CampPlus {
inline constexpr std::string_view preprocessor = "CamPlusPreprocessor";
inline constexpr std::string_view preprocessorFile = "CamPlusPreprocessor.mlmodelc";
inline constexpr std::string_view model = "CamPlusPlus";
inline constexpr std::string_view modelFile = "CamPlusPlus.mlmodelc";

std::set<std::string> requiredModels();
} // namespace CampPlus

// Nemotron 3 diarizer: `nemotron3Diarization`.
namespace Nemotron3 {
inline constexpr std::string_view silenceEmbeddingFile = "learnable_sil_emb.bin";
inline constexpr std::string_view preEncodeProjectionFile = "pre_encode_proj_t.bin";
// The version label of the diarizer weights, and the marker file in the repository's cache folder
// that records it (the label and a line feed) once the downloaded bundles were found complete.
inline constexpr std::string_view weightsVersion = "ga-2026-09-23";
inline constexpr std::string_view weightsVersionFile = ".sonqua-nemotron3-weights";

std::set<std::string> requiredAssets();
} // namespace Nemotron3

} // namespace sonqua::ModelNames
