/*
 * Turns encoder frames into timed tokens by running two networks in turn. decode() builds a Steps
 * object, which feeds the last token back through the prediction network, then hands it to
 * RnntGreedyLoop to drive frame by frame. Steps works on its own copies of the token and the state
 * pointers, and only commit() writes them back to the decoder. An exception before that point
 * therefore leaves the saved context as it was, and the same call can be repeated from it.
 */
#include "Sonqua/ASR/Streaming/Unified/UnifiedRnntDecoder.h"

#include <limits>
#include <stdexcept>

#include "Sonqua/ASR/Decoding/RnntGreedyLoop.h"
#include "Sonqua/ASR/Streaming/EncoderCacheManager.h"
#include "Sonqua/ASR/Streaming/FloatColumn.h"
#include "Sonqua/ASR/Streaming/Int32Input.h"
#include "Sonqua/ASR/Streaming/Rank3FloatReader.h"
#include "Sonqua/ASR/Streaming/Unified/UnifiedFeatureProviders.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

// Narrows the configured id to the 32-bit type in which tokens are fed to the network. The range
// test comes before the cast, so an id such as 3000000000 throws instead of turning into another
// token.
std::int32_t blankToken(std::int64_t blankIdx) {
    if (blankIdx < std::numeric_limits<std::int32_t>::min() ||
        blankIdx > std::numeric_limits<std::int32_t>::max()) {
        throw std::invalid_argument("The blank id of a unified configuration must fit 32 bits");
    }
    return static_cast<std::int32_t>(blankIdx);
}

} // namespace

UnifiedRnntDecoder::UnifiedRnntDecoder(std::shared_ptr<platform::Model> decoderModel,
                                       std::shared_ptr<platform::Model> jointDecisionModel,
                                       UnifiedConfig config)
    : decoderModel_(std::move(decoderModel)), jointDecisionModel_(std::move(jointDecisionModel)),
      config_(config) {
    lastToken_ = blankToken(config_.blankIdx);
    hState_ = zeroState();
    cState_ = zeroState();
}

std::shared_ptr<MultiArray> UnifiedRnntDecoder::zeroState() const {
    // One state vector of decoderHidden values per layer, with 1 in the middle dimension. The h
    // and c states share this shape.
    const std::vector<std::int64_t> shape{config_.decoderLayers, 1, config_.decoderHidden};
    return EncoderCacheManager::createZeroArray(shape, MultiArrayDataType::float32);
}

void UnifiedRnntDecoder::reset() {
    // Both arrays are made before either member is replaced, so a failure on the second cannot
    // leave a new h beside an old c.
    auto h = zeroState();
    auto c = zeroState();
    hState_ = std::move(h);
    cState_ = std::move(c);
    lastToken_ = blankToken(config_.blankIdx);
}

UnifiedRnntDecoder::DecoderStep UnifiedRnntDecoder::runDecoder(std::int32_t token,
                                                               const std::shared_ptr<MultiArray>& h,
                                                               const std::shared_ptr<MultiArray>& c) const {
    const auto outputs = decoderModel_->prediction(
        UnifiedFeatureProviders::decoder(Int32Input::of({1, 1}, token), Int32Input::of({1}, 1), h, c));
    DecoderStep step{outputs.multiArray("decoder"), outputs.multiArray("h_out"), outputs.multiArray("c_out")};
    // With this test a DecoderStep that is returned has three non-null arrays, so its users need
    // no checks of their own.
    if (!step.output || !step.h || !step.c) {
        throw ASRError::processingFailed("Unified decoder failed");
    }
    return step;
}

// The steps of one call: the joint decision runs on the cached prediction output, which is recomputed
// only after an emission; the states kept are those from before the last token was fed, so that the
// next call's first step recomputes the same prediction output.
class UnifiedRnntDecoder::Steps : public RnntDecodingSteps {
public:
    Steps(UnifiedRnntDecoder& decoder, const MultiArray& encoded, std::int64_t globalFrameOffset,
          std::vector<Emission>& emissions)
        : decoder_(decoder), encoded_(encoded), globalFrameOffset_(globalFrameOffset), emissions_(emissions),
          current_(decoder.runDecoder(decoder.lastToken_, decoder.hState_, decoder.cState_)),
          hIn_(decoder.hState_), cIn_(decoder.cState_), token_(decoder.lastToken_) {}

    // Takes a frame index within `encoded`, not a global one. The column stays in encoderStep_, so
    // choose() can run repeatedly on the same frame after emissions.
    void enterFrame(std::size_t frame) override { encoderStep_ = FloatColumn::of(encoded_, frame); }
    std::int64_t choose() override {
        const auto decision = decoder_.jointDecisionModel_->prediction(
            UnifiedFeatureProviders::jointDecision(encoderStep_, current_.output));
        const auto tokenId = decision.multiArray("token_id");
        if (!tokenId || tokenId->count() == 0) {
            throw ASRError::processingFailed("Unified joint decision missing token_id");
        }
        const double chosen = tokenId->number(0);
        // Written as a negated range test so that NaN, which fails both comparisons, is refused
        // too. The upper bound keeps the cast below within 32 bits.
        if (!(chosen >= 0 && chosen <= std::numeric_limits<std::int32_t>::max())) {
            throw ASRError::processingFailed("Unified joint decision missing token_id");
        }
        const auto prob = decision.multiArray("token_prob");
        // Kept aside for emit(), which records the probability of the latest choose(). It
        // therefore has to run before another choice replaces the value.
        prob_ = prob && prob->count() > 0 ? static_cast<float>(prob->number(0)) : 0.0f;
        return static_cast<std::int32_t>(chosen);
    }
    void emit(std::int64_t token, std::size_t frame) override {
        const auto k = static_cast<std::int32_t>(token);
        // Frames are reported on the stream's scale: frame 3 of an array that starts at global
        // frame 100 is recorded as 103.
        emissions_.push_back({k, static_cast<std::int64_t>(frame) + globalFrameOffset_, prob_});
        // The order matters: the states that came out of the previous step become the inputs for k
        // and are kept as they were before k was fed. If 7 and then 9 are emitted, hIn_ and cIn_
        // end as the states after 7, with token_ at 9.
        hIn_ = current_.h;
        cIn_ = current_.c;
        current_ = decoder_.runDecoder(k, hIn_, cIn_);
        token_ = k;
    }
    // Token and states must be stored together, since the next call feeds this token into exactly
    // these states. The moves leave hIn_ and cIn_ null, so a Steps object is finished after one
    // commit.
    void commit() override {
        decoder_.lastToken_ = token_;
        decoder_.hState_ = std::move(hIn_);
        decoder_.cState_ = std::move(cIn_);
    }

private:
    UnifiedRnntDecoder& decoder_;
    const MultiArray& encoded_;
    std::int64_t globalFrameOffset_;
    std::vector<Emission>& emissions_;
    DecoderStep current_;
    std::shared_ptr<MultiArray> hIn_;
    std::shared_ptr<MultiArray> cIn_;
    std::int32_t token_;
    std::shared_ptr<MultiArray> encoderStep_;
    float prob_ = 0;
};

std::vector<UnifiedRnntDecoder::Emission> UnifiedRnntDecoder::decode(const MultiArray& encoded,
                                                                     std::int64_t frameBegin,
                                                                     std::int64_t frameEnd,
                                                                     std::int64_t globalFrameOffset) {
    std::vector<Emission> emissions;
    Steps steps(*this, encoded, globalFrameOffset, emissions);
    // Returns without a commit, so an empty range leaves the saved context unchanged. The shape of
    // `encoded` is not examined in this case.
    if (frameBegin >= frameEnd) {
        return emissions;
    }
    // canRead() comes first so that the third dimension is looked up only for an array it accepts.
    // As frameBegin is below frameEnd here, these two bounds cover the whole range and also make
    // the casts to std::size_t below lossless.
    if (!Rank3FloatReader::canRead(encoded) || frameBegin < 0 ||
        frameEnd > static_cast<std::int64_t>(encoded.shape()[2])) {
        throw ASRError::processingFailed("Unified encoder output does not hold the frames to decode");
    }
    RnntGreedyLoop::run(steps, static_cast<std::size_t>(frameBegin), static_cast<std::size_t>(frameEnd),
                        {.blankId = config_.blankIdx, .maxSymbolsPerFrame = config_.maxSymbolsPerFrame});
    return emissions;
}

} // namespace sonqua
