#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

#include "Platform/ML/Model.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/PocketTtsModelPlacement.h"
#include "Sonqua/Shared/PocketTtsPrecision.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsComputeUnits.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsConstantsBundle.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsLanguage.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsLayerKeys.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsMimiKeys.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsStateEngine.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsVoiceCloner.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsVoiceData.h"

namespace sonqua {

// Everything loaded for one PocketTTS language pack: the models of the placement and precision, the
// names discovered on them, the constants, the voices asked for so far and, on the first cloning, the
// Mimi encoder and the speaker projection. Nothing is ever unloaded. Thread-safe; one mutex guards the
// fields and is never held while downloading or loading, so concurrent first calls may both load (the
// later result stays). The accessors throw PocketTTSError modelNotFound naming what is not loaded.
class PocketTtsModelStore {
public:
    PocketTtsModelStore(PocketTtsLanguage language, std::optional<std::filesystem::path> directory,
                        PocketTtsPrecision precision, PocketTtsModelPlacement placement,
                        PocketTtsComputeUnits computeUnits);

    PocketTtsLanguage language() const { return language_; }
    PocketTtsPrecision precision() const { return precision_; }
    PocketTtsModelPlacement placement() const { return placement_; }
    const PocketTtsComputeUnits& computeUnits() const { return computeUnits_; }

    // Fetches the pack when missing and loads its models, names and constants; nothing when loaded. The
    // pack folder is kept as soon as the downloader returns, the rest only once all of it loaded, so a
    // failed load is tried again by the next call. Throws the downloader's, runtime's, discovery and
    // constants errors.
    void loadIfNeeded(std::stop_token stop = {});

    PocketTtsStateModels stateModels() const;
    std::shared_ptr<platform::Model> condStep() const;
    // The same model as condStep().
    std::shared_ptr<platform::Model> condPrefill() const;
    std::shared_ptr<platform::Model> flowlmStep() const;
    std::shared_ptr<platform::Model> flowDecoder() const;
    std::shared_ptr<platform::Model> mimiDecoder() const;
    std::shared_ptr<platform::Model> mimiEncoder() const;
    bool hasCondPrefill() const;
    std::optional<PocketTtsLayerKeys> condPrefillStepLayerKeys() const;
    PocketTtsLayerKeys condStepLayerKeys() const;
    PocketTtsLayerKeys flowLMStepLayerKeys() const;
    PocketTtsMimiKeys mimiDecoderKeys() const;
    // Shared read-only with every caller.
    std::shared_ptr<const PocketTtsConstantsBundle> constants() const;
    // The language pack folder.
    std::filesystem::path repoDir() const;

    // The voice by the name asked, loaded (fetched when missing) once and then kept. Throws modelNotFound
    // before the pack folder is known, and the downloader's errors.
    std::shared_ptr<const PocketTtsVoiceData> voiceData(const std::string& name, std::stop_token stop = {});

    // Loads the pack's own Mimi encoder (not for english) or else the shared one, once.
    void loadMimiEncoderIfNeeded(std::stop_token stop = {});
    // Whether an encoder bundle is on disk; loads and fetches nothing.
    bool isMimiEncoderAvailable() const;
    // A cloned voice, reprojected unless the encoder is the pack's own; not kept among the voices.
    PocketTtsVoiceData cloneVoice(const std::filesystem::path& recording);
    PocketTtsVoiceData cloneVoice(std::span<const float> samples);

private:
    std::optional<PocketTtsVoiceCloner::SpeakerProjection> loadSpeakerProjection();
    std::shared_ptr<platform::Model> encoderForCloning() const;

    const AppLogger logger_;
    const PocketTtsLanguage language_;
    const std::optional<std::filesystem::path> directory_;
    const PocketTtsPrecision precision_;
    const PocketTtsModelPlacement placement_;
    const PocketTtsComputeUnits computeUnits_;

    mutable std::mutex mutex_;
    std::shared_ptr<platform::Model> condStepModel_;
    std::shared_ptr<platform::Model> condPrefillModel_;
    std::shared_ptr<platform::Model> flowlmStepModel_;
    std::shared_ptr<platform::Model> flowDecoderModel_;
    std::shared_ptr<platform::Model> mimiDecoderModel_;
    std::shared_ptr<platform::Model> mimiEncoderModel_;
    bool mimiEncoderIsPackLocal_ = false;
    std::optional<PocketTtsVoiceCloner::SpeakerProjection> speakerProjectionCache_;
    std::optional<PocketTtsStateModels> stateModelsStore_;
    std::shared_ptr<const PocketTtsConstantsBundle> constantsBundle_;
    std::map<std::string, std::shared_ptr<const PocketTtsVoiceData>> voiceCache_;
    std::optional<std::filesystem::path> languageRootDirectory_;
    std::optional<PocketTtsLayerKeys> condLayerKeys_;
    std::optional<PocketTtsLayerKeys> condPrefillLayerKeys_;
    std::optional<PocketTtsLayerKeys> flowlmLayerKeys_;
    std::optional<PocketTtsMimiKeys> mimiDecoderKeysCache_;
};

} // namespace sonqua
