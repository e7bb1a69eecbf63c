#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/ML/Model.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/ASR/Streaming/Unified/UnifiedConfig.h"

namespace sonqua {

// The greedy RNNT search of the Parakeet Unified models. Its prediction-network state carries from
// one decode() to the next until reset(): it keeps the states from before the last emitted token was
// fed, so each call first recomputes the prediction output for the current context. One recognizer
// uses it at a time.
class UnifiedRnntDecoder {
public:
    struct Emission {
        int token = 0;
        // Global encoder frame.
        std::int64_t frame = 0;
        // The joint's probability, 0 when it gives none.
        float prob = 0;

        friend bool operator==(const Emission&, const Emission&) = default;
    };

    // Throws std::invalid_argument when the blank id does not fit 32 bits, and the array's error when
    // the zero states cannot be made.
    UnifiedRnntDecoder(std::shared_ptr<platform::Model> decoderModel,
                       std::shared_ptr<platform::Model> jointDecisionModel, UnifiedConfig config);

    // Zero states, the blank as the last token.
    void reset();
    // Frames [frameBegin, frameEnd) of `encoded` ([1, D, T] float); frame 0 of it is global frame
    // globalFrameOffset. Runs the prediction network once even for an empty range. Throws
    // ASRError.processingFailed "Unified decoder failed" or "Unified joint decision missing token_id"
    // for a missing output, and the models' errors; a failed call changes no state.
    std::vector<Emission> decode(const platform::MultiArray& encoded, std::int64_t frameBegin,
                                 std::int64_t frameEnd, std::int64_t globalFrameOffset);

    std::int32_t lastToken() const { return lastToken_; }

private:
    struct DecoderStep {
        std::shared_ptr<platform::MultiArray> output;
        std::shared_ptr<platform::MultiArray> h;
        std::shared_ptr<platform::MultiArray> c;
    };
    class Steps;

    std::shared_ptr<platform::MultiArray> zeroState() const;
    DecoderStep runDecoder(std::int32_t token, const std::shared_ptr<platform::MultiArray>& h,
                           const std::shared_ptr<platform::MultiArray>& c) const;

    std::shared_ptr<platform::Model> decoderModel_;
    std::shared_ptr<platform::Model> jointDecisionModel_;
    UnifiedConfig config_;
    std::shared_ptr<platform::MultiArray> hState_;
    std::shared_ptr<platform::MultiArray> cState_;
    std::int32_t lastToken_ = 0;
};

} // namespace sonqua
