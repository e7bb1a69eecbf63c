/*
 * Speaks text chunks through one stateful engine: each chunk restores the voice snapshot, prefills
 * the text embeddings, then loops over latent generation, decoding and delivery. The engine and
 * the snapshot are made on first use and kept, so later chunks skip the voice preparation. Within
 * a chunk each latent is the input of the next step. The random generator and decoder state belong
 * to the caller and are passed on by reference, so they run on from chunk to chunk.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsStateChunkGenerator.h"

#include <string>
#include <utility>
#include <vector>

#include "Sonqua/TTS/PocketTTS/PocketTTSError.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsChunkBudget.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsConstants.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerEmbedding.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerText.h"

namespace sonqua {

namespace {

constexpr std::size_t chunkTokenWidth = PocketTtsConstants::embeddingDim;

} // namespace

PocketTtsStateChunkGenerator::PocketTtsStateChunkGenerator(PocketTtsStateModels models,
                                                           PocketTtsVoiceData voice,
                                                           PocketTtsLanguage language)
    : models_(std::move(models)), voice_(std::move(voice)), language_(language) {}

PocketTtsStateEngine& PocketTtsStateChunkGenerator::engine() {
    // Missing models are reported at the first chunk, not at construction. The check has to come
    // before the engine is made, because the engine's constructor dereferences the generate model.
    if (!engine_) {
        if (!models_.prefill || !models_.generate) {
            throw PocketTTSError::processingFailedError(
                "PocketTTS state session missing multifunction models");
        }
        engine_ = std::make_unique<PocketTtsStateEngine>(models_, language_.transformerLayers());
    }
    return *engine_;
}

const PocketTtsStateEngine::Fp16Snapshot&
PocketTtsStateChunkGenerator::voiceSnapshot(PocketTtsStateEngine& engine, const Context& context) {
    if (snapshot_) {
        return *snapshot_;
    }
    // Built in a local and stored only when complete, so a throw leaves the member empty and the
    // next call starts the preparation again.
    PocketTtsStateEngine::Fp16Snapshot snapshot;
    // A ready cache is converted without running the model and takes precedence over an audio
    // prompt. Without either, the voice is a zeroed cache at position 0; with a prompt, the model
    // itself computes the cache.
    if (voice_.cacheSnapshot) {
        snapshot = PocketTtsStateEngine::fp16Snapshot(*voice_.cacheSnapshot, language_.transformerLayers());
    } else if (voice_.promptLength < 1) {
        engine.resetToZero();
        snapshot = engine.captureSnapshot();
    } else {
        const std::optional<std::vector<float>>& bosBeforeVoice = context.constants.bosBeforeVoice;
        if (!bosBeforeVoice) {
            throw PocketTTSError::processingFailedError(
                "PocketTTS cloned-voice prefill requires bos_before_voice constant. Re-download the language "
                "pack "
                "(a later release has it).");
        }
        // The same checks as the key/value path: the BOS token is one whole token, and the prompt is not
        // read past its end.
        if (bosBeforeVoice->size() != chunkTokenWidth) {
            throw PocketTTSError::processingFailedError(
                "bos_before_voice has " + std::to_string(bosBeforeVoice->size()) + " floats, expected " +
                std::to_string(chunkTokenWidth));
        }
        const auto frames = static_cast<std::size_t>(voice_.promptLength);
        // Dividing the size avoids multiplying an unchecked frame count, and a partial frame
        // rounds down: values for two and a half frames count as 2, so a prompt length of 3 is
        // refused.
        if (voice_.audioPrompt.size() / chunkTokenWidth < frames) {
            throw PocketTTSError::processingFailedError("PocketTTS voice prompt holds " +
                                                        std::to_string(voice_.audioPrompt.size()) +
                                                        " values, fewer than " + std::to_string(frames) +
                                                        " frames of " + std::to_string(chunkTokenWidth));
        }
        std::vector<float> flat = *bosBeforeVoice;
        // Takes only the declared number of frames; further values in the prompt are ignored.
        flat.insert(flat.end(), voice_.audioPrompt.begin(),
                    voice_.audioPrompt.begin() + static_cast<std::ptrdiff_t>(frames * chunkTokenWidth));
        engine.resetToZero();
        // The extra token is the BOS vector placed in front, so a prompt of 125 frames is
        // prefilled as 126 tokens.
        engine.prefill(flat, voice_.promptLength + 1);
        snapshot = engine.captureSnapshot();
    }
    snapshot_ = std::move(snapshot);
    context.logger.info("Session state voice snapshot ready at position " +
                        std::to_string(static_cast<int>(snapshot_->position)));
    return *snapshot_;
}

void PocketTtsStateChunkGenerator::generate(const std::string& text, bool isMidSentence, int chunkIndex,
                                            const Context& context, std::stop_token stop,
                                            const PocketTtsKvPipeline::FrameSink& deliver) {
    namespace synthesizer = PocketTtsSynthesizer;
    PocketTtsStateEngine& stateEngine = engine();
    // On its first run this may overwrite the engine's cache to compute the voice, so it has to
    // come before the reset and the text prefill below.
    const PocketTtsStateEngine::Fp16Snapshot& snapshot = voiceSnapshot(stateEngine, context);
    const auto [normalized, framesAfterEos] = synthesizer::normalizeText(text, isMidSentence, language_);
    const std::string label = std::to_string(chunkIndex);
    context.logger.info("Session chunk " + label + " (state): '<private>'");
    const std::vector<int> tokens = context.constants.tokenizer.encode(normalized);
    std::vector<float> flat;
    for (const std::vector<float>& row : synthesizer::embedTokens(tokens, context.constants)) {
        flat.insert(flat.end(), row.begin(), row.end());
    }
    // Puts cache and position back to the voice alone, dropping the text and frames of the chunk
    // before.
    stateEngine.reset(snapshot);
    stateEngine.prefill(flat, static_cast<int>(tokens.size()));
    // Read after the prefill, so the budget starts from the positions already taken by voice and
    // text together.
    const int position = static_cast<int>(stateEngine.position());
    context.logger.info("State KV prefilled to position " + std::to_string(position));

    PocketTtsChunkBudget budget(position, synthesizer::estimateMaxFrames(text), framesAfterEos);
    // The first step has no previous latent and starts from the BOS embedding.
    std::vector<float> sequence = context.constants.bosEmbedding;
    for (int step = 0; step < budget.maxSteps() && !stop.stop_requested(); ++step) {
        // One draw a step from the shared generator, so the noise of a chunk depends on how many
        // steps ran before it.
        const std::vector<float> noise = synthesizer::flowNoise(context.rng, context.temperature);
        PocketTtsStateEngine::Frame frame = stateEngine.generateFrame(sequence, noise);
        if (budget.recordLogit(step, frame.eosLogit)) {
            context.logger.info("Session chunk " + label + " (state) EOS at step " + std::to_string(step));
        }
        // The step at which the budget ends the chunk is neither decoded nor delivered, though its
        // frame has already been generated and has taken a cache position.
        if (budget.endsAt(step)) {
            break;
        }
        deliver(
            synthesizer::runMimiDecoder(frame.latent, context.mimiState, context.mimiModel, context.mimiKeys),
            step);
        // Moved only after the decoder has read the latent.
        sequence = std::move(frame.latent);
    }
    // A stopped chunk leaves the loop early by request, so its budget is not checked for an
    // exhausted cache.
    if (!stop.stop_requested()) {
        budget.checkCapacity();
    }
}

} // namespace sonqua
