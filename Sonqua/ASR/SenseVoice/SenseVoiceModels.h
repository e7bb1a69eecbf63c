#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "Platform/ML/Model.h"
#include "Sonqua/ASR/SenseVoice/SenseVoiceEncoderPrecision.h"
#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"

namespace sonqua {

class AppLogger;

// The SenseVoice small set: a preprocessor from the scaled waveform to 560-wide feature frames, an
// encoder from them to per-frame CTC logits, and the token pieces. Copies share the models.
struct SenseVoiceModels {
    // "SenseVoicePreprocessor", on the CPU only.
    std::shared_ptr<platform::Model> preprocessor;
    // The precision's encoder on its compute units.
    std::shared_ptr<platform::Model> encoder;
    std::map<int, std::string> vocabulary;

    // Application Support/Sonqua/Models (the temporary folder's when there is none).
    static std::filesystem::path modelsRootDirectory();
    // The models root's "sensevoice-small".
    static std::filesystem::path modelDirectory();
    // The preprocessor, the precision's encoder (both compiled) and "vocab.json".
    static std::set<std::string> requiredFiles(SenseVoiceEncoderPrecision precision);

    // Through the hub's load with its one repair of a broken cache.
    static SenseVoiceModels downloadAndLoad(SenseVoiceEncoderPrecision precision,
                                            const DownloadProgressHandler& progressHandler = {},
                                            const DownloadContext& context = {});
    // Makes the precision's files present and returns the model folder; with force the folder is
    // deleted first (a failure to delete is ignored). The hub's errors pass through.
    static std::filesystem::path download(SenseVoiceEncoderPrecision precision, bool force = false,
                                          const DownloadProgressHandler& progressHandler = {},
                                          const DownloadContext& context = {});
    // Both models of `directory`, each compiled first when only its package is there, and the
    // vocabulary. Throws ASRError.processingFailed "SenseVoice model not found: <name>" or for a bad
    // vocabulary; the runtime's and the file's errors pass through.
    static SenseVoiceModels load(const std::filesystem::path& directory,
                                 SenseVoiceEncoderPrecision precision);
    // No required file of the precision is missing or incomplete in `directory`.
    static bool modelsExist(const std::filesystem::path& directory, SenseVoiceEncoderPrecision precision);

    static const AppLogger& logger();
};

} // namespace sonqua
