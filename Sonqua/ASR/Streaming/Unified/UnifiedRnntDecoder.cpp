#include "Sonqua/ASR/Streaming/Unified/UnifiedRnntDecoder.h"

#include <limits>
#include <stdexcept>

#include "Sonqua/ASR/Streaming/EncoderCacheManager.h"
#include "Sonqua/ASR/Streaming/Rank3FloatReader.h"
#include "Sonqua/ASR/Streaming/Unified/UnifiedFeatureProviders.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

std::shared_ptr<MultiArray> int32Array(std::vector<std::size_t> shape, std::int32_t value) {
    auto array = MultiArray::make(std::move(shape), MultiArrayDataType::int32);
    array->data<std::int32_t>()[0] = value;
    return array;
}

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
    const std::vector<std::int64_t> shape{config_.decoderLayers, 1, config_.decoderHidden};
    return EncoderCacheManager::createZeroArray(shape, MultiArrayDataType::float32);
}

void UnifiedRnntDecoder::reset() {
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
        UnifiedFeatureProviders::decoder(int32Array({1, 1}, token), int32Array({1}, 1), h, c));
    DecoderStep step{outputs.multiArray("decoder"), outputs.multiArray("h_out"), outputs.multiArray("c_out")};
    if (!step.output || !step.h || !step.c) {
        throw ASRError::processingFailed("Unified decoder failed");
    }
    return step;
}

std::vector<UnifiedRnntDecoder::Emission> UnifiedRnntDecoder::decode(const MultiArray& encoded,
                                                                     std::int64_t frameBegin,
                                                                     std::int64_t frameEnd,
                                                                     std::int64_t globalFrameOffset) {
    DecoderStep current = runDecoder(lastToken_, hState_, cState_);
    auto hIn = hState_;
    auto cIn = cState_;
    std::int32_t token = lastToken_;
    std::vector<Emission> emissions;
    if (frameBegin >= frameEnd) {
        return emissions;
    }
    if (!Rank3FloatReader::canRead(encoded) || frameBegin < 0 ||
        frameEnd > static_cast<std::int64_t>(encoded.shape()[2])) {
        throw ASRError::processingFailed("Unified encoder output does not hold the frames to decode");
    }
    const Rank3FloatReader reader(encoded);
    for (std::int64_t t = frameBegin; t < frameEnd; ++t) {
        auto encoderStep = MultiArray::make({1, reader.rows(), 1}, MultiArrayDataType::float32);
        reader.copyColumn(static_cast<std::size_t>(t), reader.rows(), encoderStep->data<float>());
        for (std::int64_t symbol = 0; symbol < config_.maxSymbolsPerFrame; ++symbol) {
            const auto decision = jointDecisionModel_->prediction(
                UnifiedFeatureProviders::jointDecision(encoderStep, current.output));
            const auto tokenId = decision.multiArray("token_id");
            if (!tokenId || tokenId->count() == 0) {
                throw ASRError::processingFailed("Unified joint decision missing token_id");
            }
            const double chosen = tokenId->number(0);
            if (!(chosen >= 0 && chosen <= std::numeric_limits<std::int32_t>::max())) {
                throw ASRError::processingFailed("Unified joint decision missing token_id");
            }
            const auto k = static_cast<std::int32_t>(chosen);
            if (k == config_.blankIdx) {
                break;
            }
            const auto prob = decision.multiArray("token_prob");
            emissions.push_back({k, t + globalFrameOffset,
                                 prob && prob->count() > 0 ? static_cast<float>(prob->number(0)) : 0.0f});
            hIn = current.h;
            cIn = current.c;
            current = runDecoder(k, hIn, cIn);
            token = k;
        }
    }
    // The states from before the last token was fed, so that the next call's first step recomputes
    // the same prediction output.
    lastToken_ = token;
    hState_ = std::move(hIn);
    cState_ = std::move(cIn);
    return emissions;
}

} // namespace sonqua
