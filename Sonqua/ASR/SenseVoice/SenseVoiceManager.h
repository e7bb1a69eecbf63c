#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Sonqua/ASR/SenseVoice/SenseVoiceModels.h"
#include "Sonqua/ASR/SenseVoice/SenseVoiceTranscription.h"

namespace sonqua {

// Transcribes 16 kHz mono audio with SenseVoice small: the preprocessor's feature frames, padded to an
// encoder bucket, give per-frame CTC logits, decoded greedily. Calls are blocking and run one at a
// time; the models are never changed.
class SenseVoiceManager {
public:
    SenseVoiceManager(SenseVoiceModels models, std::int32_t language, std::int32_t textNorm);

    // Downloads when needed and loads the precision's set, with language 0 and text normalisation 15.
    static SenseVoiceManager load(SenseVoiceEncoderPrecision precision,
                                  const DownloadProgressHandler& progressHandler = {},
                                  const DownloadContext& context = {});

    // The file converted to 16 kHz mono floats first; the converter's errors pass through.
    std::string transcribe(const std::filesystem::path& audioFile);
    std::string transcribe(std::span<const float> audio);
    // Throws ASRError.processingFailed for a missing or misshapen model output; the runtime's errors
    // pass through. More than 1800 feature frames are cut to 1800 with a warning.
    SenseVoiceTranscription transcribeDetailed(std::span<const float> audio);

    static SenseVoiceTranscription parseTranscription(std::string_view decoded) {
        return SenseVoiceTranscription::parse(decoded);
    }

    static const AppLogger& logger();

private:
    std::mutex mutex_;
    const SenseVoiceModels models_;
    const std::int32_t language_;
    const std::int32_t textNorm_;
};

} // namespace sonqua
