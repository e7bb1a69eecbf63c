#pragma once

#include <set>
#include <string>
#include <string_view>

// File names of the voice activity detectors.
namespace sonqua::ModelNames {

// Silero: `vad`.
namespace VAD {
inline constexpr std::string_view sileroVad = "silero-vad-unified-256ms-v6.2.1";
inline constexpr std::string_view sileroVadFile = "silero-vad-unified-256ms-v6.2.1.mlmodelc";

std::set<std::string> requiredModels();
} // namespace VAD

// `fsmnVad`.
namespace FsmnVad {
inline constexpr std::string_view preprocessor = "FsmnVadPreprocessor";
inline constexpr std::string_view preprocessorFile = "FsmnVadPreprocessor.mlmodelc";
inline constexpr std::string_view scorer = "FsmnVad";
inline constexpr std::string_view scorerFile = "FsmnVad.mlmodelc";

std::set<std::string> requiredModels();
} // namespace FsmnVad

} // namespace sonqua::ModelNames
