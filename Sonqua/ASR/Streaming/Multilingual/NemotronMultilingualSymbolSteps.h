#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Platform/ML/MultiArray.h"
#include "Sonqua/ASR/Decoding/RnntGreedyLoop.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualLoopContext.h"

namespace sonqua {

// The multilingual family's transducer steps over one chunk's frames: each symbol through the stage
// a loop's path rule picks, from the cursor's token and states; emissions go through the context into
// the cursor and the transcript, which the caller cuts back when the chunk fails.
class NemotronMultilingualSymbolSteps : public RnntDecodingSteps {
public:
    using Path = NemotronMultilingualStepStages::Path;
    // The stage of the next symbol; whether the frame has a projected frame.
    using PathRule = Path (*)(const NemotronMultilingualLoopContext& context, bool projected);

    // `encoderProj` may be null. The failures and the rule are the calling loop's and outlive the steps.
    NemotronMultilingualSymbolSteps(NemotronMultilingualLoopContext& context,
                                    const platform::MultiArray& encoded,
                                    const platform::MultiArray* encoderProj,
                                    NemotronMultilingualDecoderCursor& cursor,
                                    const NemotronMultilingualStepStages::Failures& failures, PathRule rule);

    void enterFrame(std::size_t frame) override;
    std::int64_t choose() override;
    void emit(std::int64_t token, std::size_t frame) override;
    // The cursor and the transcript took every emission as it came.
    void commit() override {}

private:
    NemotronMultilingualLoopContext& context_;
    const platform::MultiArray& encoded_;
    const platform::MultiArray* encoderProj_;
    NemotronMultilingualDecoderCursor& cursor_;
    const NemotronMultilingualStepStages::Failures& failures_;
    PathRule rule_;
    std::shared_ptr<platform::MultiArray> step_;
    std::shared_ptr<platform::MultiArray> projStep_;
    bool reuseTokenBuffers_ = true;
    NemotronMultilingualStepStages::StepResult chosen_;
};

} // namespace sonqua
