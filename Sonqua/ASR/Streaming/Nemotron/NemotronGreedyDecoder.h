#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/ML/Model.h"
#include "Platform/ML/MultiArray.h"

namespace sonqua {

// The greedy RNNT search of the English Nemotron streaming recognizer over one chunk's encoder
// frames: the prediction network and the joint network, or the fused stage when there is one. Up to
// ten symbols are emitted per frame. It changes nothing outside its result, so a failed chunk leaves
// the recognizer's state as it was.
class NemotronGreedyDecoder {
public:
    static constexpr int maxSymbolsPerFrame = 10;

    // The prediction network's input: the token fed next and the LSTM states.
    struct State {
        std::int32_t lastToken = 0;
        std::shared_ptr<platform::MultiArray> h;
        std::shared_ptr<platform::MultiArray> c;
    };
    struct Emission {
        int tokenId = 0;
        // Encoder frame within the chunk.
        std::size_t frame = 0;
    };
    struct Result {
        std::vector<Emission> emissions;
        State state;
    };

    // `decoderJoint` may be null; the others may not.
    NemotronGreedyDecoder(const platform::Model& decoder, const platform::Model& joint,
                          const platform::Model* decoderJoint, std::int64_t blankIdx);

    // Decodes every frame of `encoded` ([1, D, T], float) from `start`. Throws
    // ASRError.processingFailed "Fused decoder_joint failed", "Decoder failed" or "Joint failed" for a
    // missing output, and the stages' own errors.
    Result decode(const platform::MultiArray& encoded, State start) const;

private:
    struct Step {
        std::shared_ptr<platform::MultiArray> logits;
        std::shared_ptr<platform::MultiArray> h;
        std::shared_ptr<platform::MultiArray> c;
    };
    class Steps;

    Step step(const State& state, const std::shared_ptr<platform::MultiArray>& encoderStep) const;

    const platform::Model& decoder_;
    const platform::Model& joint_;
    const platform::Model* decoderJoint_;
    std::int64_t blankIdx_;
};

} // namespace sonqua
