/*
 * Carries one chunk's greedy decoding from symbol to symbol for a calling loop. Entering a frame
 * takes its encoder slices, choosing runs one decoder stage on them from the cursor, and emitting
 * hands the chosen states to the context. A choice has to come before each emission, which moves
 * the states out of it.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSymbolSteps.h"

#include <utility>

#include "Platform/Foundation/Environment.h"

namespace sonqua {

NemotronMultilingualSymbolSteps::NemotronMultilingualSymbolSteps(
    NemotronMultilingualLoopContext& context, const platform::MultiArray& encoded,
    const platform::MultiArray* encoderProj, NemotronMultilingualDecoderCursor& cursor,
    const NemotronMultilingualStepStages::Failures& failures, PathRule rule)
    : context_(context), encoded_(encoded), encoderProj_(encoderProj), cursor_(cursor), failures_(failures),
      rule_(rule) {}

void NemotronMultilingualSymbolSteps::enterFrame(std::size_t frame) {
    auto& stages = context_.stages;
    step_ = stages.encoderStep(encoded_, frame);
    projStep_ = nullptr;
    // Without a projection stage projStep_ stays null, and the path rule is told so on each
    // choice.
    if (encoderProj_ && stages.decoderJointNoEncProj) {
        projStep_ = stages.projectionStep(*encoderProj_, frame);
    }
    // Only whether the variable is set counts, so "0" turns the reuse off too.
    reuseTokenBuffers_ = !platform::Environment::get("SONQUA_DISABLE_TOKEN_PREALLOC");
}

std::int64_t NemotronMultilingualSymbolSteps::choose() {
    chosen_ = context_.stages.runSymbolStep(rule_(context_, projStep_ != nullptr), failures_, step_,
                                            projStep_, cursor_, reuseTokenBuffers_, context_.vocabulary);
    return chosen_.token;
}

void NemotronMultilingualSymbolSteps::emit(std::int64_t token, std::size_t frame) {
    context_.emit(cursor_, token, frame, std::move(chosen_.h), std::move(chosen_.c));
}

} // namespace sonqua
