/*
 * Reads a model's metadata.json into a configuration, checks the values, and maps language codes
 * to prompt ids. Loading is lenient: an absent or mistyped key falls back to its default, and
 * apart from the chunk length no range is examined. requireUsable is the strict second step, to be
 * called before arrays are sized from the values, because load does not call it. The small helpers
 * follow the same split: the readers return nothing for a bad value, while the require functions
 * throw an error that names the key.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualStreamingConfig.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/File.h"
#include "Platform/Foundation/JSONFields.h"
#include "Platform/Text/CaseMapping.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

namespace {

using Json = nlohmann::json;

// A metadata file is a few hundred bytes.
constexpr std::uintmax_t maxMetadataBytes = std::uintmax_t{1} << 20;
// Far above any real model's tensors, low enough that nothing made from the values exhausts memory.
constexpr std::int64_t maxArrayElements = std::int64_t{1} << 26;
// At 16 kHz this is 10 ms of audio, so the default chunk of 112 frames spans 17920 samples.
constexpr std::int64_t samplesPerMelFrame = 160;
// Bins of the mel front end's 512-point DFT, one filter row each per band.
constexpr std::int64_t melFilterBins = 257;

// An integral JSON number within 64 bits, written as an integer or as a whole float (56.0).
std::optional<std::int64_t> integral(const Json& value) {
    // Tried first so that a number written as an integer never passes through a double, which
    // cannot represent every integer above 2^53.
    if (auto integer = platform::jsonInteger<std::int64_t>(value)) {
        return integer;
    }
    // Strings, Booleans, null and integers refused above all stop here; only numbers written as
    // floats go on.
    if (!value.is_number_float()) {
        return std::nullopt;
    }
    const double number = value.get<double>();
    // 2^63 itself is out of range; every double below it is exact when whole.
    if (!std::isfinite(number) || std::trunc(number) != number || number < -0x1p63 || number >= 0x1p63) {
        return std::nullopt;
    }
    // The checks above make this cast well defined, as converting an out-of-range double is
    // undefined behaviour. 56.0 gives 56, while 56.5 and 1e19 have already been refused.
    return static_cast<std::int64_t>(number);
}

// All or nothing: one bad element discards the whole list, so [1, 24, "x"] leaves the caller's
// default in place. An empty array is a valid result and does replace the default; for a cache
// shape, requireShape then rejects it.
std::optional<std::vector<std::int64_t>> integralList(const Json& value) {
    if (!value.is_array()) {
        return std::nullopt;
    }
    std::vector<std::int64_t> result;
    for (const auto& element : value) {
        auto number = integral(element);
        if (!number) {
            return std::nullopt;
        }
        result.push_back(*number);
    }
    return result;
}

// As with the lists, one id that is not integral discards the whole table. An empty object is
// accepted and replaces the built-in "auto" entry, after which promptId can only return the
// default id.
std::optional<std::map<std::string, std::int64_t>> promptTable(const Json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    std::map<std::string, std::int64_t> result;
    for (const auto& [key, element] : value.items()) {
        auto number = integral(element);
        if (!number) {
            return std::nullopt;
        }
        result.emplace(key, *number);
    }
    return result;
}

// The pointer refers into the document and is valid only while that lives. A key whose value is
// JSON null is still found; the typed readers are what refuse it.
const Json* member(const Json& object, const char* key) {
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::int64_t integerOr(const Json& object, const char* key, std::int64_t fallback) {
    const Json* value = member(object, key);
    if (!value) {
        return fallback;
    }
    return integral(*value).value_or(fallback);
}

// Returns the error rather than throwing it, so that the throw stays visible at each call.
ASRError invalidValue(std::string_view key, std::string_view problem) {
    return ASRError::processingFailed(
        fmt::format("Invalid multilingual metadata.json value for \"{}\": {}", key, problem));
}

void requireSize(std::string_view key, std::int64_t value) {
    if (value < 1) {
        throw invalidValue(key, "must be at least 1");
    }
}

// The product of the sizes, which must each be at least 1, within maxArrayElements.
void requireArray(std::string_view key, std::initializer_list<std::int64_t> sizes) {
    std::int64_t product = 1;
    for (std::int64_t size : sizes) {
        // Dividing the limit instead of multiplying first keeps the product from overflowing, and
        // testing for sizes below 1 first avoids a division by zero. For 128 × 121, the second
        // round compares 128 with 2^26 / 121 = 554618 and goes on to 15488.
        if (size < 1 || product > maxArrayElements / size) {
            throw invalidValue(key, "makes an array of more than 2^26 elements");
        }
        product *= size;
    }
}

// Like requireArray, but for a list taken from the file, so an empty list and a size below 1 get
// messages of their own. The default channel cache, 1 × 24 × 56 × 1024, comes to 1376256 elements
// and passes.
void requireShape(std::string_view key, const std::vector<std::int64_t>& shape) {
    if (shape.empty()) {
        throw invalidValue(key, "must list at least one size");
    }
    std::int64_t product = 1;
    for (std::int64_t size : shape) {
        if (size < 1) {
            throw invalidValue(key, "every size must be at least 1");
        }
        if (product > maxArrayElements / size) {
            throw invalidValue(key, "makes an array of more than 2^26 elements");
        }
        product *= size;
    }
}

void require32Bit(std::string_view key, std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        throw invalidValue(key, "does not fit in 32 bits");
    }
}

} // namespace

NemotronMultilingualStreamingConfig
NemotronMultilingualStreamingConfig::load(const std::filesystem::path& path) {
    const std::string text = platform::readFile(path, maxMetadataBytes);
    Json document;
    try {
        document = Json::parse(text);
    } catch (const Json::exception& error) {
        throw ASRError::processingFailed(fmt::format("Could not parse {}: {}", path.string(), error.what()));
    }
    // Looking up a key in a JSON array or number finds nothing, so without this check such a file
    // would load as a complete set of defaults.
    if (!document.is_object()) {
        throw ASRError::processingFailed("Invalid multilingual metadata.json format");
    }
    NemotronMultilingualStreamingConfig config;
    // Read first because the defaults of chunk_ms and total_mel_frames are computed from it.
    config.chunkMelFrames = integerOr(document, "chunk_mel_frames", 112);
    // The derived defaults below must be countable; such a chunk is no model's anyway.
    if (config.chunkMelFrames > std::numeric_limits<std::int64_t>::max() / samplesPerMelFrame ||
        config.chunkMelFrames < std::numeric_limits<std::int64_t>::min() / samplesPerMelFrame) {
        throw invalidValue("chunk_mel_frames", "is too large to count in samples");
    }
    config.sampleRate = integerOr(document, "sample_rate", 16000);
    config.melFeatures = integerOr(document, "mel_features", 128);
    // The bound on chunkMelFrames above leaves room for this product and for the sum below. A file
    // that gives only a chunk of 56 frames gets 560 ms and 65 total frames.
    config.chunkMs = integerOr(document, "chunk_ms", config.chunkMelFrames * 10);
    config.preEncodeCache = integerOr(document, "pre_encode_cache", 9);
    config.totalMelFrames = integerOr(document, "total_mel_frames", config.chunkMelFrames + 9);
    config.vocabSize = integerOr(document, "vocab_size", 13087);
    const Json* vocabSize = member(document, "vocab_size");
    const auto vocabSizeRead = vocabSize ? integral(*vocabSize) : std::nullopt;
    // Without its own key, the blank id is the vocabulary size, one past the last token when ids
    // count from 0: a vocab_size of 5000 gives blank 5000.
    config.blankIdx = integerOr(document, "blank_idx", vocabSizeRead.value_or(13087));
    config.encoderDim = integerOr(document, "encoder_dim", 1024);
    config.decoderHidden = integerOr(document, "decoder_hidden", 640);
    config.decoderLayers = integerOr(document, "decoder_layers", 2);
    if (const Json* value = member(document, "cache_channel_shape")) {
        config.cacheChannelShape = integralList(*value).value_or(config.cacheChannelShape);
    }
    if (const Json* value = member(document, "cache_time_shape")) {
        config.cacheTimeShape = integralList(*value).value_or(config.cacheTimeShape);
    }
    config.numPrompts = integerOr(document, "num_prompts", 128);
    config.defaultPromptId = integerOr(document, "default_prompt_id", 101);
    if (const Json* value = member(document, "prompt_dictionary")) {
        config.promptDictionary = promptTable(*value).value_or(config.promptDictionary);
    }
    if (const Json* value = member(document, "lang_tag_token_ids")) {
        if (auto ids = integralList(*value)) {
            config.langTagTokenIds = std::set<std::int64_t>(ids->begin(), ids->end());
        }
    }
    return config;
}

std::int64_t NemotronMultilingualStreamingConfig::chunkSamples() const {
    std::int64_t samples = 0;
    // load keeps its values below this limit, but the fields are public and can be set directly.
    // The factor is positive, so an overflow has the sign of chunkMelFrames and saturates to that
    // end.
    if (__builtin_mul_overflow(chunkMelFrames, samplesPerMelFrame, &samples)) {
        return chunkMelFrames < 0 ? std::numeric_limits<std::int64_t>::min()
                                  : std::numeric_limits<std::int64_t>::max();
    }
    return samples;
}

// Tries spellings from the most exact to the loosest, and the first match wins. "EN_us" is looked
// up as "EN_us", "EN-us", "en-US" and finally "en".
std::int64_t NemotronMultilingualStreamingConfig::promptId(std::optional<std::string_view> language) const {
    if (!language || language->empty()) {
        return defaultPromptId;
    }
    auto lookUp = [this](const std::string& code) -> std::optional<std::int64_t> {
        auto found = promptDictionary.find(code);
        return found == promptDictionary.end() ? std::nullopt : std::optional(found->second);
    };
    std::string code(*language);
    if (auto id = lookUp(code)) {
        return *id;
    }
    // Changes the local copy in place, so the split and the later lookups only have to deal with
    // "-".
    for (char& character : code) {
        if (character == '_') {
            character = '-';
        }
    }
    if (auto id = lookUp(code)) {
        return *id;
    }
    // One split at the first "-", empty parts dropped.
    std::vector<std::string> parts;
    const auto dash = code.find('-');
    // Without a dash, `dash` is npos and this takes the whole code.
    const std::string first = code.substr(0, dash);
    if (!first.empty()) {
        parts.push_back(first);
    }
    if (dash != std::string::npos && dash + 1 < code.size()) {
        parts.push_back(code.substr(dash + 1));
    }
    // The second part is everything after the first dash, upper-cased as a whole: "zh-hans-cn" is
    // tried as "zh-HANS-CN".
    if (parts.size() == 2) {
        if (auto id = lookUp(platform::lowercased(parts[0]) + "-" + platform::uppercased(parts[1]))) {
            return *id;
        }
    }
    // Because empty parts were dropped, "-us" is looked up here as "us", and a lone "-" has no
    // parts and gets the default.
    if (!parts.empty()) {
        if (auto id = lookUp(platform::lowercased(parts[0]))) {
            return *id;
        }
    }
    return defaultPromptId;
}

void NemotronMultilingualStreamingConfig::requireUsable() const {
    requireSize("sample_rate", sampleRate);
    requireSize("mel_features", melFeatures);
    requireSize("chunk_mel_frames", chunkMelFrames);
    requireSize("chunk_ms", chunkMs);
    requireSize("total_mel_frames", totalMelFrames);
    requireSize("vocab_size", vocabSize);
    requireSize("encoder_dim", encoderDim);
    requireSize("decoder_hidden", decoderHidden);
    requireSize("decoder_layers", decoderLayers);
    requireSize("num_prompts", numPrompts);
    // The cached frames are counted within total_mel_frames, and at least one frame must remain
    // for new audio: with a total of 121, values from 0 to 120 pass.
    if (preEncodeCache < 0 || preEncodeCache >= totalMelFrames) {
        throw invalidValue("pre_encode_cache", "must lie between 0 and total_mel_frames - 1");
    }
    requireShape("cache_channel_shape", cacheChannelShape);
    requireShape("cache_time_shape", cacheTimeShape);
    // The arrays a recognizer makes from the sizes: the encoder's mel input, the mel front end's
    // filters, one chunk of audio, one encoder step and the decoder's states.
    requireArray("total_mel_frames", {melFeatures, totalMelFrames});
    requireArray("mel_features", {melFeatures, melFilterBins});
    requireArray("chunk_mel_frames", {chunkMelFrames, samplesPerMelFrame});
    requireArray("encoder_dim", {encoderDim});
    requireArray("decoder_hidden", {decoderLayers, decoderHidden});
    require32Bit("blank_idx", blankIdx);
    require32Bit("default_prompt_id", defaultPromptId);
    // The error names the table as a whole, not the language whose id is out of range.
    for (const auto& [language, id] : promptDictionary) {
        require32Bit("prompt_dictionary", id);
    }
}

} // namespace sonqua
