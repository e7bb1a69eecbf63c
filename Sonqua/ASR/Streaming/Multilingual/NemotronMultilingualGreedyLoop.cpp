#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualGreedyLoop.h"

#include <optional>

#include "Platform/Foundation/Environment.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualDecoderMessages.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

namespace Messages = NemotronMultilingualDecoderMessages;
using Path = NemotronMultilingualStepStages::Path;

namespace {

// A frame moves on after this many emissions even without a blank.
constexpr int maxGreedySymbolsPerFrame = 10;

} // namespace

void NemotronMultilingualGreedyLoop::run(NemotronMultilingualLoopContext& context,
                                         const platform::MultiArray& encoded,
                                         const platform::MultiArray* encoderProj,
                                         NemotronMultilingualDecoderCursor& cursor) {
    static const NemotronMultilingualStepStages::Failures failures{
        Messages::projectedFailed, Messages::argmaxFailed, Messages::fusedFailed,
        Messages::decoderFailed,   Messages::jointFailed,  true};
    auto& stages = context.stages;
    const std::size_t frames = encoded.shape()[2];
    for (std::size_t t = 0; t < frames; ++t) {
        const auto step = stages.encoderStep(encoded, t);
        std::shared_ptr<platform::MultiArray> projStep;
        if (encoderProj && stages.decoderJointNoEncProj) {
            projStep = stages.projectionStep(*encoderProj, t);
        }
        const bool reuseTokenBuffers = !platform::Environment::get("SONQUA_DISABLE_TOKEN_PREALLOC");
        for (int symbols = 0; symbols < maxGreedySymbolsPerFrame; ++symbols) {
            std::optional<Path> path;
            if (stages.decoderJointNoEncProj && projStep) {
                path = Path::projected;
            } else if (stages.decoderJointArgmax &&
                       !(context.vocabulary.active() &&
                         (stages.decoderJoint || (stages.decoder && stages.joint)))) {
                path = Path::argmax;
            } else if (stages.decoderJoint) {
                path = Path::fused;
            } else if (stages.decoder && stages.joint) {
                path = Path::bare;
            } else {
                throw ASRError::processingFailed(Messages::noDecodePath);
            }
            auto result = stages.runSymbolStep(*path, failures, step, projStep, cursor, reuseTokenBuffers,
                                               context.vocabulary);
            if (result.token == context.config.blankIdx) {
                break;
            }
            context.emit(cursor, result.token, t, std::move(result.h), std::move(result.c));
        }
    }
}

} // namespace sonqua
