/*
 * Copies what a generation needs out of the model store, then runs the frame loop of a chunk with
 * it. Each step goes from FlowLM to the flow decoder to Mimi, and its latent becomes the next
 * step's input, while the caller's cache state, Mimi state and random generator carry over from
 * step to step.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsKvPipeline.h"

#include <utility>

#include "Sonqua/TTS/PocketTTS/PocketTtsModelStore.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerEmbedding.h"

namespace sonqua {

PocketTtsKvPipeline PocketTtsKvPipeline::read(const PocketTtsModelStore& store) {
    PocketTtsKvPipeline pipeline;
    pipeline.constants = store.constants();
    pipeline.condModel = store.condStep();
    pipeline.stepModel = store.flowlmStep();
    pipeline.flowModel = store.flowDecoder();
    pipeline.mimiModel = store.mimiDecoder();
    pipeline.condLayerKeys = store.condStepLayerKeys();
    pipeline.condPrefillLayerKeys = store.condPrefillStepLayerKeys();
    // A batch model without its layer keys is not used; condPrefillModel then falls back to the
    // single-token model.
    pipeline.useCondPrefill = store.hasCondPrefill() && pipeline.condPrefillLayerKeys.has_value();
    pipeline.condPrefillModel = pipeline.useCondPrefill ? store.condPrefill() : pipeline.condModel;
    pipeline.flowlmLayerKeys = store.flowLMStepLayerKeys();
    pipeline.mimiKeys = store.mimiDecoderKeys();
    pipeline.languageRoot = store.repoDir();
    return pipeline;
}

void PocketTtsKvPipeline::generateFrames(PocketTtsSynthesizer::KVCacheState& state,
                                         PocketTtsChunkBudget& budget,
                                         const std::shared_ptr<platform::MultiArray>& bosEmb,
                                         float temperature, PocketTtsSynthesizer::MimiState& mimiState,
                                         SeededRNG& rng, std::stop_token stop,
                                         const std::function<void(int step)>& onEndOfSpeech,
                                         const FrameSink& deliver) const {
    namespace synthesizer = PocketTtsSynthesizer;
    std::shared_ptr<platform::MultiArray> sequence =
        flowlmLayerKeys.vCacheKeys ? synthesizer::createSequenceFromLatent(constants->bosEmbedding)
                                   : synthesizer::createNaNSequence();
    for (int step = 0; step < budget.maxSteps() && !stop.stop_requested(); ++step) {
        const synthesizer::FlowLMStepResult result =
            synthesizer::runFlowLMStep(sequence, bosEmb, state, *stepModel, flowlmLayerKeys);
        // Recorded before endsAt, which depends on the end-of-speech step. With the end at step 10
        // and 3 frames after it, the loop breaks at step 15, having delivered steps 0 to 14.
        if (budget.recordLogit(step, result.eosLogit)) {
            onEndOfSpeech(step);
        }
        if (budget.endsAt(step)) {
            break;
        }
        std::vector<float> latent =
            synthesizer::flowDecode(*result.transformerOut, temperature, *flowModel, rng);
        deliver(synthesizer::runMimiDecoder(latent, mimiState, *mimiModel, mimiKeys), step);
        sequence = synthesizer::createSequenceFromLatent(latent);
    }
    // A stopped loop may not have reached its end of speech, which says nothing about the cache's
    // capacity.
    if (!stop.stop_requested()) {
        budget.checkCapacity();
    }
}

} // namespace sonqua
