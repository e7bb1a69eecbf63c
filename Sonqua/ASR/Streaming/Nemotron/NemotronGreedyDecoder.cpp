/*
 * Runs a greedy transducer search over one chunk's encoder frames and returns the emitted tokens
 * with the decoder state that follows them. decode() hands a Steps object to the shared greedy
 * loop, which works through its callbacks: a frame's encoder column is cut out, a token is chosen
 * from fresh logits, and an emitted token is recorded. All progress lives in the Result that
 * decode() owns, so an exception discards it and the caller's arrays are still the ones to resume
 * from.
 */
#include "Sonqua/ASR/Streaming/Nemotron/NemotronGreedyDecoder.h"

#include <map>
#include <string>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Sonqua/ASR/Decoding/RnntGreedyLoop.h"
#include "Sonqua/ASR/Streaming/FloatColumn.h"
#include "Sonqua/ASR/Streaming/Int32Input.h"
#include "Sonqua/ASR/Streaming/Rank3FloatReader.h"
#include "Sonqua/Shared/LogitsArgmax.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

using platform::DictionaryFeatureProvider;
using platform::MultiArray;

namespace {

// [1, D, 1]: column `time` of a [1, D, T] float array.
std::shared_ptr<MultiArray> column(const MultiArray& array, std::size_t time, const char* failure) {
    // The readability test comes first, since shape()[2] may be read only once the array is known
    // to have three dimensions.
    if (!Rank3FloatReader::canRead(array) || time >= array.shape()[2]) {
        throw ASRError::processingFailed(failure);
    }
    return FloatColumn::of(array, time);
}

} // namespace

NemotronGreedyDecoder::NemotronGreedyDecoder(const platform::Model& decoder, const platform::Model& joint,
                                             const platform::Model* decoderJoint, std::int64_t blankIdx)
    : decoder_(decoder), joint_(joint), decoderJoint_(decoderJoint), blankIdx_(blankIdx) {}

// Computes logits and candidate states without adopting them: `state` stays as it is, and the
// caller decides whether h and c replace it. Every output is checked here, so later code can
// dereference logits and expect at least one element.
NemotronGreedyDecoder::Step
NemotronGreedyDecoder::step(const State& state, const std::shared_ptr<MultiArray>& encoderStep) const {
    std::map<std::string, std::shared_ptr<MultiArray>> inputs{
        {"token", Int32Input::of({1, 1}, state.lastToken)},
        {"token_length", Int32Input::of({1}, 1)},
        {"h_in", state.h},
        {"c_in", state.c}};
    if (decoderJoint_) {
        // Only the fused stage takes the encoder column together with the token; on the two-stage
        // path the column goes to the joint network.
        inputs.emplace("encoder", encoderStep);
        const auto outputs = decoderJoint_->prediction(DictionaryFeatureProvider(inputs));
        Step result{outputs.multiArray("logits"), outputs.multiArray("h_out"), outputs.multiArray("c_out")};
        if (!result.logits || result.logits->count() == 0 || !result.h || !result.c) {
            throw ASRError::processingFailed("Fused decoder_joint failed");
        }
        return result;
    }
    const auto predicted = decoder_.prediction(DictionaryFeatureProvider(inputs));
    const auto decoderOut = predicted.multiArray("decoder_out");
    Step result{nullptr, predicted.multiArray("h_out"), predicted.multiArray("c_out")};
    if (!decoderOut || !result.h || !result.c) {
        throw ASRError::processingFailed("Decoder failed");
    }
    // One token was fed, so only time column 0 of decoder_out is used, cut to the same [1, D, 1]
    // form as the encoder step.
    const DictionaryFeatureProvider jointInputs(std::map<std::string, std::shared_ptr<MultiArray>>{
        {"encoder", encoderStep}, {"decoder", column(*decoderOut, 0, "Decoder failed")}});
    result.logits = joint_.prediction(jointInputs).multiArray("logits");
    if (!result.logits || result.logits->count() == 0) {
        throw ASRError::processingFailed("Joint failed");
    }
    return result;
}

// The steps of one call: the fused stage or the two networks run afresh from the state at every
// symbol, the token their logits' arg-max; the emissions and the state go to the result.
class NemotronGreedyDecoder::Steps : public RnntDecodingSteps {
public:
    Steps(const NemotronGreedyDecoder& decoder, const MultiArray& encoded, Result& result)
        : decoder_(decoder), encoded_(encoded), result_(result) {}

    void enterFrame(std::size_t frame) override {
        encoderStep_ = column(encoded_, frame, "Encoder output is not a [1, D, T] float array");
    }
    // The state is read but not advanced, so a choice that is not followed by emit() leaves the
    // next prediction starting from the same token, h and c.
    std::int64_t choose() override {
        chosen_ = decoder_.step(result_.state, encoderStep_);
        return LogitsArgmax::argmaxOfAll(*chosen_.logits);
    }
    void emit(std::int64_t token, std::size_t frame) override {
        result_.emissions.push_back({static_cast<int>(token), frame});
        // Moving h and c empties them in chosen_, so each emit() needs its own choose() before it.
        // Token and states are replaced together because the next prediction must see the states
        // produced just before this token was chosen.
        result_.state = {static_cast<std::int32_t>(token), std::move(chosen_.h), std::move(chosen_.c)};
    }
    // The result carries the state; the decoder keeps none.
    void commit() override {}

private:
    const NemotronGreedyDecoder& decoder_;
    const MultiArray& encoded_;
    Result& result_;
    std::shared_ptr<MultiArray> encoderStep_;
    Step chosen_;
};

NemotronGreedyDecoder::Result NemotronGreedyDecoder::decode(const MultiArray& encoded, State start) const {
    Result result{{}, std::move(start)};
    // The rank is tested before the third dimension is read; an array of another rank counts as 0
    // frames.
    const std::size_t frames = encoded.shape().size() == 3 ? encoded.shape()[2] : 0;
    Steps steps(*this, encoded, result);
    RnntGreedyLoop::run(steps, 0, frames, {.blankId = blankIdx_, .maxSymbolsPerFrame = maxSymbolsPerFrame});
    return result;
}

} // namespace sonqua
