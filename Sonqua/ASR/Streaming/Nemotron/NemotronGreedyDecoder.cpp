#include "Sonqua/ASR/Streaming/Nemotron/NemotronGreedyDecoder.h"

#include <map>
#include <string>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Sonqua/ASR/Streaming/Rank3FloatReader.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

using platform::DictionaryFeatureProvider;
using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

std::shared_ptr<MultiArray> int32Array(std::vector<std::size_t> shape, std::int32_t value) {
    auto array = MultiArray::make(std::move(shape), MultiArrayDataType::int32);
    array->data<std::int32_t>()[0] = value;
    return array;
}

// Position of the largest value in index order; the lowest position wins a tie.
std::int64_t argmax(const MultiArray& logits) {
    std::int64_t best = -1;
    float bestValue = 0;
    for (std::size_t i = 0; i < logits.count(); ++i) {
        const auto value = static_cast<float>(logits.number(i));
        if (best < 0 || value > bestValue) {
            best = static_cast<std::int64_t>(i);
            bestValue = value;
        }
    }
    return best;
}

std::shared_ptr<MultiArray> column(const MultiArray& array, std::size_t time, const char* failure) {
    if (!Rank3FloatReader::canRead(array)) {
        throw ASRError::processingFailed(failure);
    }
    const Rank3FloatReader reader(array);
    if (time >= reader.columns()) {
        throw ASRError::processingFailed(failure);
    }
    auto result = MultiArray::make({1, reader.rows(), 1}, MultiArrayDataType::float32);
    reader.copyColumn(time, reader.rows(), result->data<float>());
    return result;
}

} // namespace

NemotronGreedyDecoder::NemotronGreedyDecoder(const platform::Model& decoder, const platform::Model& joint,
                                             const platform::Model* decoderJoint, std::int64_t blankIdx)
    : decoder_(decoder), joint_(joint), decoderJoint_(decoderJoint), blankIdx_(blankIdx) {}

std::shared_ptr<MultiArray> NemotronGreedyDecoder::extractEncoderStep(const MultiArray& encoded,
                                                                      std::size_t timeIndex) {
    return column(encoded, timeIndex, "Encoder output is not a [1, D, T] float array");
}

std::shared_ptr<MultiArray> NemotronGreedyDecoder::sliceDecoderOutput(const MultiArray& decoderOut) {
    return column(decoderOut, 0, "Decoder failed");
}

NemotronGreedyDecoder::Step
NemotronGreedyDecoder::step(const State& state, const std::shared_ptr<MultiArray>& encoderStep) const {
    std::map<std::string, std::shared_ptr<MultiArray>> inputs{{"token", int32Array({1, 1}, state.lastToken)},
                                                              {"token_length", int32Array({1}, 1)},
                                                              {"h_in", state.h},
                                                              {"c_in", state.c}};
    if (decoderJoint_) {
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
    const DictionaryFeatureProvider jointInputs(std::map<std::string, std::shared_ptr<MultiArray>>{
        {"encoder", encoderStep}, {"decoder", sliceDecoderOutput(*decoderOut)}});
    result.logits = joint_.prediction(jointInputs).multiArray("logits");
    if (!result.logits || result.logits->count() == 0) {
        throw ASRError::processingFailed("Joint failed");
    }
    return result;
}

NemotronGreedyDecoder::Result NemotronGreedyDecoder::decode(const MultiArray& encoded, State start) const {
    Result result{{}, std::move(start)};
    const std::size_t frames = encoded.shape().size() == 3 ? encoded.shape()[2] : 0;
    for (std::size_t t = 0; t < frames; ++t) {
        const auto encoderStep = extractEncoderStep(encoded, t);
        for (int symbols = 0; symbols < maxSymbolsPerFrame; ++symbols) {
            Step next = step(result.state, encoderStep);
            const std::int64_t token = argmax(*next.logits);
            if (token == blankIdx_) {
                break;
            }
            result.emissions.push_back({static_cast<int>(token), t});
            result.state = {static_cast<std::int32_t>(token), std::move(next.h), std::move(next.c)};
        }
    }
    return result;
}

} // namespace sonqua
