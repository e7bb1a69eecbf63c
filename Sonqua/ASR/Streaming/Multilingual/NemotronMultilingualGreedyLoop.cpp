#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualGreedyLoop.h"

#include "Platform/Foundation/Environment.h"
#include "Sonqua/ASR/Decoding/RnntGreedyLoop.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualDecoderMessages.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

namespace Messages = NemotronMultilingualDecoderMessages;
using Path = NemotronMultilingualStepStages::Path;

namespace {

// A frame moves on after this many emissions even without a blank.
constexpr int maxGreedySymbolsPerFrame = 10;

// The steps of one chunk: each symbol through the fastest stage that can choose the token, from the
// cursor's token and states; emissions go through the context into the cursor and the transcript, which
// the caller cuts back when the chunk fails.
class GreedySteps : public RnntDecodingSteps {
public:
    GreedySteps(NemotronMultilingualLoopContext& context, const platform::MultiArray& encoded,
                const platform::MultiArray* encoderProj, NemotronMultilingualDecoderCursor& cursor)
        : context_(context), encoded_(encoded), encoderProj_(encoderProj), cursor_(cursor) {}

    void enterFrame(std::size_t frame) override {
        auto& stages = context_.stages;
        step_ = stages.encoderStep(encoded_, frame);
        projStep_ = nullptr;
        if (encoderProj_ && stages.decoderJointNoEncProj) {
            projStep_ = stages.projectionStep(*encoderProj_, frame);
        }
        reuseTokenBuffers_ = !platform::Environment::get("SONQUA_DISABLE_TOKEN_PREALLOC");
    }
    std::int64_t choose() override {
        static const NemotronMultilingualStepStages::Failures failures{
            Messages::projectedFailed, Messages::argmaxFailed, Messages::fusedFailed,
            Messages::decoderFailed,   Messages::jointFailed,  true};
        chosen_ = context_.stages.runSymbolStep(path(), failures, step_, projStep_, cursor_,
                                                reuseTokenBuffers_, context_.vocabulary);
        return chosen_.token;
    }
    void emit(std::int64_t token, std::size_t frame) override {
        context_.emit(cursor_, token, frame, std::move(chosen_.h), std::move(chosen_.c));
    }
    // The cursor and the transcript took every emission as it came.
    void commit() override {}

private:
    Path path() const {
        const auto& stages = context_.stages;
        if (stages.decoderJointNoEncProj && projStep_) {
            return Path::projected;
        }
        if (stages.decoderJointArgmax &&
            !(context_.vocabulary.active() && (stages.decoderJoint || (stages.decoder && stages.joint)))) {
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

    NemotronMultilingualLoopContext& context_;
    const platform::MultiArray& encoded_;
    const platform::MultiArray* encoderProj_;
    NemotronMultilingualDecoderCursor& cursor_;
    std::shared_ptr<platform::MultiArray> step_;
    std::shared_ptr<platform::MultiArray> projStep_;
    bool reuseTokenBuffers_ = true;
    NemotronMultilingualStepStages::StepResult chosen_;
};

} // namespace

void NemotronMultilingualGreedyLoop::run(NemotronMultilingualLoopContext& context,
                                         const platform::MultiArray& encoded,
                                         const platform::MultiArray* encoderProj,
                                         NemotronMultilingualDecoderCursor& cursor) {
    GreedySteps steps(context, encoded, encoderProj, cursor);
    RnntGreedyLoop::run(steps, 0, encoded.shape()[2],
                        {.blankId = context.config.blankIdx, .maxSymbolsPerFrame = maxGreedySymbolsPerFrame});
}

} // namespace sonqua
