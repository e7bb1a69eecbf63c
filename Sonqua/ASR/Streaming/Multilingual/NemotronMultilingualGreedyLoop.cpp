/*
 * Runs the greedy transducer search over a chunk by joining a generic loop to this model set's
 * stages. The loop controls frames and symbols, the symbol steps run the predictions and update
 * the cursor, and greedyPath tells them which stage to use.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualGreedyLoop.h"

#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualDecoderMessages.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSymbolSteps.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

namespace Messages = NemotronMultilingualDecoderMessages;
using Path = NemotronMultilingualStepStages::Path;

namespace {

// A frame moves on after this many emissions even without a blank.
constexpr int maxGreedySymbolsPerFrame = 10;

// The order of the tests is the order of preference. The projected stage needs both its model and
// projected frames, so without the frames the choice falls to the later stages.
Path greedyPath(const NemotronMultilingualLoopContext& context, bool projected) {
    const auto& stages = context.stages;
    if (stages.decoderJointNoEncProj && projected) {
        return Path::projected;
    }
    // An active bias needs logits, which the arg-max stage does not offer. With a bias active and
    // the decoder and joint both loaded, the bare pair is used; with the arg-max stage alone, that
    // stage still runs.
    if (stages.decoderJointArgmax &&
        !(context.vocabulary.active() && (stages.decoderJoint || (stages.decoder && stages.joint)))) {
        return Path::argmax;
    }
    if (stages.decoderJoint) {
        return Path::fused;
    }
    if (stages.decoder && stages.joint) {
        return Path::bare;
    }
    throw ASRError::processingFailed(Messages::noDecodePath);
}

} // namespace

void NemotronMultilingualGreedyLoop::run(NemotronMultilingualLoopContext& context,
                                         const platform::MultiArray& encoded,
                                         const platform::MultiArray* encoderProj,
                                         NemotronMultilingualDecoderCursor& cursor) {
    static const NemotronMultilingualStepStages::Failures failures{
        Messages::projectedFailed, Messages::argmaxFailed, Messages::fusedFailed,
        Messages::decoderFailed,   Messages::jointFailed,  true};
    NemotronMultilingualSymbolSteps steps(context, encoded, encoderProj, cursor, failures, &greedyPath);
    // The search covers frame 0 up to the size of the encoder output's third dimension.
    RnntGreedyLoop::run(steps, 0, encoded.shape()[2],
                        {.blankId = context.config.blankIdx, .maxSymbolsPerFrame = maxGreedySymbolsPerFrame});
}

} // namespace sonqua
