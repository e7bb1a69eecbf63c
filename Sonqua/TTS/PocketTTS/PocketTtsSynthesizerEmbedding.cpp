/*
 * Turns voice data, token ids and plain float lists into the numbers and arrays the model takes.
 * The functions keep no state of their own and do not call one another; the two that copy a
 * caller's list into an array share one helper, which checks the length before it copies. Rows and
 * arrays are fresh copies, so they do not depend on the lifetime of the table or list they came
 * from.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerEmbedding.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "Sonqua/TTS/PocketTTS/PocketTTSError.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsConstants.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizer.h"

namespace sonqua::PocketTtsSynthesizer {

namespace {

constexpr auto latentValues = static_cast<std::size_t>(PocketTtsConstants::latentDim);
constexpr auto rowValues = static_cast<std::size_t>(PocketTtsConstants::embeddingDim);

// A float32 array of the shape holding the first values of the list, which must hold enough.
std::shared_ptr<platform::MultiArray> arrayOfFirst(const std::vector<float>& values,
                                                   std::vector<std::size_t> shape, std::string_view name) {
    // The shape decides how much is copied: for {1, 1, 32} a list of 40 values loses its last 8,
    // and a list of 31 throws before the copy could read past its end.
    auto array = platform::MultiArray::make(std::move(shape), platform::MultiArrayDataType::float32);
    if (values.size() < array->count()) {
        throw PocketTTSError::processingFailedError("PocketTTS " + std::string(name) + " holds " +
                                                    std::to_string(values.size()) + " values, fewer than " +
                                                    std::to_string(array->count()));
    }
    std::memcpy(array->data<float>(), values.data(), array->count() * sizeof(float));
    return array;
}

} // namespace

std::int64_t voiceCachePosition(const PocketTtsVoiceData& voice) {
    // A snapshot takes precedence: when one is present, promptLength is not looked at.
    if (voice.cacheSnapshot) {
        const std::vector<PocketTtsVoiceCacheSnapshot::LayerCache>& layers = voice.cacheSnapshot->layers;
        if (layers.empty()) {
            return voice.cacheSnapshot->cacheSeqLen;
        }
        // Starting from the lowest value lets the first layer replace it whatever its offset;
        // offsets of 126, 130 and 128 give 130.
        std::int64_t largest = std::numeric_limits<std::int64_t>::min();
        for (const PocketTtsVoiceCacheSnapshot::LayerCache& layer : layers) {
            largest = std::max(largest, layer.offset);
        }
        return largest;
    }
    // A prompt length of 125 gives 126, but no prompt gives 0, not 1.
    return voice.promptLength > 0 ? voice.promptLength + 1 : 0;
}

std::vector<std::vector<float>> embedTokens(const std::vector<int>& ids,
                                            const PocketTtsConstantsBundle& constants) {
    // This return comes before the table check, so an unusable table throws only when there is
    // something to embed.
    if (ids.empty()) {
        return {};
    }
    const std::vector<float>& table = constants.textEmbedTable;
    // The division drops an incomplete last row: 2500 values at 1024 per row make 2 rows, and the
    // remaining 452 are not reachable by any id.
    const std::size_t rows = table.size() / rowValues;
    if (rows == 0) {
        throw PocketTTSError::processingFailedError(
            "PocketTTS text_embed_table holds " + std::to_string(table.size()) +
            " values, fewer than one row of " + std::to_string(rowValues));
    }
    std::vector<std::vector<float>> embedded;
    embedded.reserve(ids.size());
    for (int id : ids) {
        std::size_t row = 0;
        if (id >= 0 && static_cast<std::size_t>(id) < rows) {
            row = static_cast<std::size_t>(id);
        } else {
            logger().warning("Token ID " + std::to_string(id) + " out of range [0, " + std::to_string(rows) +
                             "), clamping");
            // With 4000 rows, id -3 reads row 0 and id 5000 reads row 3999, so the result keeps
            // one row per id in the same order.
            row = id < 0 ? 0 : rows - 1;
        }
        const auto first = table.begin() + static_cast<std::ptrdiff_t>(row * rowValues);
        embedded.emplace_back(first, first + static_cast<std::ptrdiff_t>(rowValues));
    }
    return embedded;
}

std::shared_ptr<platform::MultiArray> createSequenceFromLatent(const std::vector<float>& latent) {
    return arrayOfFirst(latent, {1, 1, latentValues}, "latent");
}

std::shared_ptr<platform::MultiArray> createNaNSequence() {
    auto array = platform::MultiArray::make({1, 1, latentValues}, platform::MultiArrayDataType::float32);
    // Given as bits so that the NaN's exact payload is fixed and does not depend on the library's
    // choice of quiet NaN.
    const float quietNaN = std::bit_cast<float>(0x7FC00000U);
    std::fill_n(array->data<float>(), array->count(), quietNaN);
    return array;
}

std::shared_ptr<platform::MultiArray> createBosEmbedding(const std::vector<float>& bosEmbedding) {
    return arrayOfFirst(bosEmbedding, {latentValues}, "BOS embedding");
}

} // namespace sonqua::PocketTtsSynthesizer
