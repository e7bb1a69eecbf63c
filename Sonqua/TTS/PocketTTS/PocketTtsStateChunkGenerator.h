#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "Platform/ML/Model.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Numerics/SeededRNG.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsConstantsBundle.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsKvPipeline.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsLanguage.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsMimiKeys.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsStateEngine.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerFrame.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsVoiceData.h"

namespace sonqua {

// The chunks of a session on the stateful placement: one engine over the two functions of the stateful
// model, created at the first chunk, and the voice as a half-precision snapshot, computed at the first
// chunk and restored before every chunk's text. The noise is drawn from the session's generator and the
// flow decoder is not used. One chunk at a time, on the session's loop.
class PocketTtsStateChunkGenerator {
public:
    PocketTtsStateChunkGenerator(PocketTtsStateModels models, PocketTtsVoiceData voice,
                                 PocketTtsLanguage language);

    // What a chunk runs with besides its text, all owned by the session.
    struct Context {
        const PocketTtsConstantsBundle& constants;
        float temperature;
        SeededRNG& rng;
        PocketTtsSynthesizer::MimiState& mimiState;
        const platform::Model& mimiModel;
        const PocketTtsMimiKeys& mimiKeys;
        const AppLogger& logger;
    };

    // Speaks one chunk within its budget. Throws PocketTTSError processingFailed for a cloned voice without
    // a whole bos_before_voice constant or with a short prompt, and for an exhausted cache; the engine's and
    // the decoder's errors pass through.
    void generate(const std::string& text, bool isMidSentence, int chunkIndex, const Context& context,
                  std::stop_token stop, const PocketTtsKvPipeline::FrameSink& deliver);

private:
    PocketTtsStateEngine& engine();
    const PocketTtsStateEngine::Fp16Snapshot& voiceSnapshot(PocketTtsStateEngine& engine,
                                                            const Context& context);

    PocketTtsStateModels models_;
    PocketTtsVoiceData voice_;
    PocketTtsLanguage language_;
    std::unique_ptr<PocketTtsStateEngine> engine_;
    std::optional<PocketTtsStateEngine::Fp16Snapshot> snapshot_;
};

} // namespace sonqua
