/*
 * Advances a decoder's recurrent state by one language-tag token, so that decoding can continue as
 * if that tag had just been emitted. `seedLanguage` finds the tag's id and `run` makes the single
 * prediction. The new states are returned instead of being stored, so the seed takes effect once
 * the caller adopts them; an empty result means carrying on with the old ones.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronForcedPrefixSeed.h"

#include <limits>
#include <map>
#include <string>

#include <fmt/format.h>

#include "Platform/ML/DictionaryFeatureProvider.h"

namespace sonqua {

using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

// A missing output becomes null here, so the caller can test both states together.
std::shared_ptr<MultiArray> arrayOutput(const platform::DictionaryFeatureProvider& outputs,
                                        const std::string& name) {
    const auto value = outputs.featureValue(name);
    return value ? value->multiArrayValue() : nullptr;
}

} // namespace

// One step of the prediction network from the states `h` and `c`; an error thrown by the
// prediction passes through to the caller.
std::optional<NemotronForcedPrefixSeed::States>
NemotronForcedPrefixSeed::run(const platform::Model& decoder, std::int32_t tagId,
                              const std::shared_ptr<MultiArray>& h, const std::shared_ptr<MultiArray>& c) {
    // The network takes a batch of one sequence holding one token, hence the shape [1, 1] and a
    // length of 1.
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
    // The two states belong to the same step, so one without the other is not returned.
    if (!hOut || !cOut) {
        return std::nullopt;
    }
    return States{std::move(hOut), std::move(cOut)};
}

std::optional<NemotronForcedPrefixSeed::Seeded>
NemotronForcedPrefixSeed::seedLanguage(const platform::Model& decoder,
                                       const NemotronMultilingualTokenizer& tokenizer,
                                       const std::string& languageCode, const std::shared_ptr<MultiArray>& h,
                                       const std::shared_ptr<MultiArray>& c, const AppLogger& logger) {
    const auto tagId = tokenizer.langTagTokenId(languageCode);
    // The tokenizer's id can be wider than the network's int32 input; one outside that range is
    // treated like a missing tag, since the cast below would change it into another token's id.
    if (!tagId || *tagId < std::numeric_limits<std::int32_t>::min() ||
        *tagId > std::numeric_limits<std::int32_t>::max()) {
        logger.info("Forced prefix: no lang-tag token for " + languageCode + "; skipping seed");
        return std::nullopt;
    }
    const auto tag = static_cast<std::int32_t>(*tagId);
    auto states = run(decoder, tag, h, c);
    if (!states) {
        // This is a warning, while a language without a tag is logged as information: here the
        // model lacks an expected output.
        logger.warning("Forced prefix: decoder did not return h_out/c_out; skipping");
        return std::nullopt;
    }
    logger.info(
        fmt::format("Forced prefix: seeded decoder with lang-tag token id {} for {}", tag, languageCode));
    // The tag is returned with the states, so the caller knows which token they follow.
    return Seeded{*std::move(states), tag};
}

} // namespace sonqua
