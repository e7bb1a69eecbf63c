#include "Sonqua/ASR/Streaming/Multilingual/NemotronForcedPrefixSeed.h"

#include <map>
#include <string>

#include "Platform/ML/DictionaryFeatureProvider.h"

namespace sonqua {

using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

std::shared_ptr<MultiArray> arrayOutput(const platform::DictionaryFeatureProvider& outputs,
                                        const std::string& name) {
    const auto value = outputs.featureValue(name);
    return value ? value->multiArrayValue() : nullptr;
}

} // namespace

std::optional<NemotronForcedPrefixSeed::States>
NemotronForcedPrefixSeed::run(const platform::Model& decoder, std::int32_t tagId,
                              const std::shared_ptr<MultiArray>& h, const std::shared_ptr<MultiArray>& c) {
    auto token = MultiArray::make({1, 1}, MultiArrayDataType::int32);
    token->setNumber(0, tagId);
    auto tokenLength = MultiArray::make({1}, MultiArrayDataType::int32);
    tokenLength->setNumber(0, 1);
    const platform::DictionaryFeatureProvider inputs(std::map<std::string, std::shared_ptr<MultiArray>>{
        {"token", token}, {"token_length", tokenLength}, {"h_in", h}, {"c_in", c}});
    // Fresh options: the stored ones' backings belong to the decoding loop.
    const auto outputs = decoder.prediction(inputs);
    auto hOut = arrayOutput(outputs, "h_out");
    auto cOut = arrayOutput(outputs, "c_out");
    if (!hOut || !cOut) {
        return std::nullopt;
    }
    return States{std::move(hOut), std::move(cOut)};
}

} // namespace sonqua
