/*
 * Reads a model folder's metadata file into a NemotronStreamingConfig and refuses values the
 * streaming code could not work with. load() reads the text under a size limit, parses it, takes
 * each key or its fallback, and passes the finished struct through requireUsable(). A key of the
 * wrong type falls back silently, whereas a number of the right type but out of range throws. The
 * range checks run after the fallbacks, so they cover the mixture of both.
 */
#include "Sonqua/ASR/Streaming/Nemotron/NemotronStreamingConfig.h"

#include <cmath>
#include <initializer_list>
#include <optional>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/File.h"
#include "Platform/Foundation/JSONFields.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

namespace {

using Json = nlohmann::json;

// A metadata file is a few hundred bytes.
constexpr std::uintmax_t maxMetadataBytes = std::uintmax_t{1} << 20;
// Also keeps later arithmetic in range: the manager narrows some of these counts to 32 bits, and
// chunkSamples() multiplies one by 160, which gives at most 167,772,160.
constexpr std::int64_t maxCount = std::int64_t{1} << 20;
// Far above any real model's tensors, low enough that nothing made from the values exhausts memory.
constexpr std::int64_t maxArrayElements = std::int64_t{1} << 26;

// An integral JSON number within 64 bits, written as an integer or as a whole float (112.0).
std::optional<std::int64_t> integral(const Json& value) {
    // Integers are taken directly, not through the double below, which cannot hold every whole
    // number above 2^53.
    if (auto integer = platform::jsonInteger<std::int64_t>(value)) {
        return integer;
    }
    // Must come before get<double>(), which throws for a string; here a string becomes an empty
    // result and so the fallback.
    if (!value.is_number_float()) {
        return std::nullopt;
    }
    const double number = value.get<double>();
    // Converting a double outside the 64-bit range is undefined behaviour, so the range is tested
    // first. The bounds differ because -2^63 is a valid std::int64_t while 2^63 is one too large.
    // 112.0 passes and 56.5 fails at trunc().
    if (!std::isfinite(number) || std::trunc(number) != number || number < -0x1p63 || number >= 0x1p63) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(number);
}

std::int64_t integerOr(const Json& object, const char* key, std::int64_t fallback) {
    const auto found = object.find(key);
    return found == object.end() ? fallback : integral(*found).value_or(fallback);
}

std::vector<std::int64_t> shapeOr(const Json& object, const char* key, std::vector<std::int64_t> fallback) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_array()) {
        return fallback;
    }
    std::vector<std::int64_t> shape;
    for (const auto& element : *found) {
        const auto size = integral(element);
        if (!size) {
            // One unusable element discards the whole list, so a shape never mixes sizes from the
            // file with default ones.
            return fallback;
        }
        shape.push_back(*size);
    }
    return shape;
}

ASRError invalidValue(std::string_view key, std::string_view problem) {
    return ASRError::processingFailed(
        fmt::format("Invalid metadata.json value for \"{}\": {}", key, problem));
}

// `lowest` is 0 for the blank id alone, since 0 is a possible token id but not a possible size.
void requireCount(std::string_view key, std::int64_t value, std::int64_t lowest = 1) {
    if (value < lowest || value > maxCount) {
        throw invalidValue(key, fmt::format("must lie in {} to 2^20", lowest));
    }
}

void requireShape(std::string_view key, std::initializer_list<std::int64_t> sizes) {
    std::int64_t product = 1;
    for (std::int64_t size : sizes) {
        if (size < 1) {
            throw invalidValue(key, "every size must be at least 1");
        }
        // Divides instead of multiplying first, so the product cannot overflow before it is
        // tested. For a size of 1024 the quotient is 65,535: a product of 65,535 may go on, while
        // 65,536 would reach exactly 2^26 and is refused.
        if (product > (maxArrayElements - 1) / size) {
            throw invalidValue(key, "makes an array of 2^26 elements or more");
        }
        product *= size;
    }
}

void requireShape(std::string_view key, const std::vector<std::int64_t>& shape) {
    // shapeOr() returns an empty JSON list as it is, without the fallback, so that case is caught
    // here.
    if (shape.empty()) {
        throw invalidValue(key, "must list at least one size");
    }
    std::int64_t product = 1;
    for (std::int64_t size : shape) {
        if (size < 1) {
            throw invalidValue(key, "every size must be at least 1");
        }
        if (product > (maxArrayElements - 1) / size) {
            throw invalidValue(key, "makes an array of 2^26 elements or more");
        }
        product *= size;
    }
}

void requireUsable(const NemotronStreamingConfig& config) {
    requireCount("sample_rate", config.sampleRate);
    requireCount("mel_features", config.melFeatures);
    requireCount("chunk_mel_frames", config.chunkMelFrames);
    requireCount("chunk_ms", config.chunkMs);
    requireCount("pre_encode_cache", config.preEncodeCache);
    requireCount("total_mel_frames", config.totalMelFrames);
    requireCount("vocab_size", config.vocabSize);
    requireCount("blank_idx", config.blankIdx, 0);
    requireCount("encoder_dim", config.encoderDim);
    requireCount("decoder_hidden", config.decoderHidden);
    requireCount("decoder_layers", config.decoderLayers);
    // The carried frames sit in front of the chunk's inside one encoder input.
    if (config.preEncodeCache >= config.totalMelFrames) {
        throw invalidValue("pre_encode_cache", "must be below total_mel_frames");
    }
    // Two counts that each pass requireCount() can still multiply to 2^40, so the pairs that
    // become one array are checked together. A failure is reported under the one key given here.
    requireShape("total_mel_frames", {config.melFeatures, config.totalMelFrames});
    requireShape("decoder_hidden", {config.decoderLayers, config.decoderHidden});
    requireShape("cache_channel_shape", config.cacheChannelShape);
    requireShape("cache_time_shape", config.cacheTimeShape);
}

} // namespace

NemotronStreamingConfig NemotronStreamingConfig::load(const std::filesystem::path& path) {
    const std::string text = platform::readFile(path, maxMetadataBytes);
    Json document;
    try {
        document = Json::parse(text);
    } catch (const Json::exception& error) {
        throw ASRError::processingFailed(fmt::format("Could not parse {}: {}", path.string(), error.what()));
    }
    // find() on a JSON value that is no object finds nothing, so without this test a file holding
    // just a list would load as a full set of fallbacks.
    if (!document.is_object()) {
        throw ASRError::processingFailed("Invalid metadata.json format");
    }
    const NemotronStreamingConfig defaults;
    NemotronStreamingConfig config;
    config.sampleRate = integerOr(document, "sample_rate", 16000);
    config.melFeatures = integerOr(document, "mel_features", 128);
    config.chunkMelFrames = integerOr(document, "chunk_mel_frames", 112);
    config.chunkMs = integerOr(document, "chunk_ms", 1120);
    config.preEncodeCache = integerOr(document, "pre_encode_cache", 9);
    config.totalMelFrames = integerOr(document, "total_mel_frames", 121);
    config.vocabSize = integerOr(document, "vocab_size", 1024);
    config.blankIdx = integerOr(document, "blank_idx", 1024);
    config.encoderDim = integerOr(document, "encoder_dim", 1024);
    config.decoderHidden = integerOr(document, "decoder_hidden", 640);
    config.decoderLayers = integerOr(document, "decoder_layers", 2);
    config.cacheChannelShape = shapeOr(document, "cache_channel_shape", defaults.cacheChannelShape);
    config.cacheTimeShape = shapeOr(document, "cache_time_shape", defaults.cacheTimeShape);
    requireUsable(config);
    return config;
}

} // namespace sonqua
