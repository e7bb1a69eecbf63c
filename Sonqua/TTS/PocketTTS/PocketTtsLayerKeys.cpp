/*
 * Finds the output names under which a step model returns its per-layer state, by one of two
 * routes. discover classifies the outputs of a model description by exact shape, puts caches and
 * positions in layer order by the numbers in their names, and throws a DiscoveryError when the
 * counts do not fit. aneKeys reads no description and builds the names from a fixed pattern. Both
 * fill the same structure, where an unset vCacheKeys marks the combined layout.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsLayerKeys.h"

#include <limits>
#include <utility>

#include "Platform/Foundation/Ascii.h"
#include "Platform/Text/CharacterProperties.h"
#include "Platform/Text/Graphemes.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsNameOrder.h"

namespace sonqua {

namespace {

using Shape = std::vector<std::size_t>;

// Shapes are compared whole, number of dimensions included: [1] is a position while [1, 1, 1] is
// the end-of-speech logit. An output that differs in a single dimension is not counted at all.
const Shape combinedCacheShape{2, 1, 512, 16, 64};
const Shape positionShape{1};
const Shape transformerOutShape{1, 1, 1024};
const Shape eosLogitShape{1, 1, 1};

constexpr std::string_view cachePrefix = "new_cache_";

std::string boolText(bool value) {
    return value ? "true" : "false";
}

// The layer of a combined cache output "new_cache_" + n (+ "_…"): the GPU models number their key
// and value outputs together, so layer (n − 1) / 2, truncated toward zero.
std::optional<std::int64_t> cacheLayerIndex(std::string_view name) {
    if (!name.starts_with(cachePrefix)) {
        return std::nullopt;
    }
    name.remove_prefix(cachePrefix.size());
    // Without a further underscore find gives npos, and substr then keeps the whole rest.
    // "new_cache_5_out" and "new_cache_5" both read 5.
    const std::optional<std::int64_t> number = platform::decimalInteger(name.substr(0, name.find('_')));
    if (!number) {
        return std::nullopt;
    }
    // The smallest number has no predecessor; (min − 1) / 2 truncates to min / 2.
    if (*number == std::numeric_limits<std::int64_t>::min()) {
        // Subtracting 1 here would overflow a signed integer, which is undefined behaviour.
        return *number / 2;
    }
    // Numbers 1 and 2 both give layer 0, and 3 and 4 give layer 1. 0 also gives layer 0, because
    // −1 / 2 truncates to 0.
    return (*number - 1) / 2;
}

} // namespace

PocketTtsLayerKeys::DiscoveryError::DiscoveryError(Case errorCase, std::string modelName, int first,
                                                   int second, const std::string& message)
    : Error(message), case_(errorCase), modelName_(std::move(modelName)), first_(first), second_(second) {}

PocketTtsLayerKeys::DiscoveryError
PocketTtsLayerKeys::DiscoveryError::shapeMismatchError(std::string modelName, int expectedLayers,
                                                       int actualCaches) {
    // The text is put together first, because the return statement moves modelName into the error.
    const std::string message = "PocketTTS layer-key discovery on " + modelName + ": expected " +
                                std::to_string(expectedLayers) + " cache outputs, found " +
                                std::to_string(actualCaches);
    return {shapeMismatch, std::move(modelName), expectedLayers, actualCaches, message};
}

PocketTtsLayerKeys::DiscoveryError
PocketTtsLayerKeys::DiscoveryError::positionMismatchError(std::string modelName, int cacheCount,
                                                          int positionCount) {
    const std::string message = "PocketTTS layer-key discovery on " + modelName + ": " +
                                std::to_string(cacheCount) + " cache outputs but " +
                                std::to_string(positionCount) + " position outputs";
    return {positionMismatch, std::move(modelName), cacheCount, positionCount, message};
}

PocketTtsLayerKeys::DiscoveryError
PocketTtsLayerKeys::DiscoveryError::missingFlowLMOutputsError(std::string modelName, bool hasTransformer,
                                                              bool hasEos) {
    const std::string message = "PocketTTS " + modelName +
                                " missing flowlm outputs (transformer=" + boolText(hasTransformer) +
                                ", eos=" + boolText(hasEos) + ")";
    // The two flags share the integer fields that hold counts in the other cases, so errorCase()
    // decides how first() and second() are read.
    return {missingFlowLMOutputs, std::move(modelName), hasTransformer ? 1 : 0, hasEos ? 1 : 0, message};
}

PocketTtsLayerKeys PocketTtsLayerKeys::discover(const platform::ModelDescription& description, ModelKind kind,
                                                int expectedLayers, std::string_view modelName) {
    std::vector<std::string> caches;
    std::vector<std::string> positions;
    std::optional<std::string> transformer;
    std::optional<std::string> eos;
    for (const auto& [name, feature] : description.outputDescriptionsByName) {
        const std::optional<Shape> shape = pocket_tts_name_order::declaredShape(feature);
        if (!shape) {
            // An output without a declared shape cannot be classified, so it counts toward
            // nothing.
            continue;
        }
        if (*shape == combinedCacheShape) {
            caches.push_back(name);
        } else if (*shape == positionShape) {
            positions.push_back(name);
        } else if (*shape == transformerOutShape) {
            // A further output of this shape replaces the one found before. Unlike a surplus cache
            // or position, it raises no error.
            transformer = name;
        } else if (*shape == eosLogitShape) {
            eos = name;
        }
    }
    // Text order is not layer order: "new_cache_11" sorts before "new_cache_3" as text, yet they
    // belong to layers 5 and 1. Callers rely on element i being layer i.
    pocket_tts_name_order::sortByIndex(caches, cacheLayerIndex);
    pocket_tts_name_order::sortByIndex(positions, trailingNumber);

    const auto cacheCount = static_cast<int>(caches.size());
    // Caches are checked first, so a model with both counts wrong reports the shape mismatch.
    if (cacheCount != expectedLayers) {
        throw DiscoveryError::shapeMismatchError(std::string(modelName), expectedLayers, cacheCount);
    }
    if (static_cast<int>(positions.size()) != expectedLayers) {
        // The cache count equals expectedLayers by now, so expectedLayers can be passed as the
        // number of caches found.
        throw DiscoveryError::positionMismatchError(std::string(modelName), expectedLayers,
                                                    static_cast<int>(positions.size()));
    }
    PocketTtsLayerKeys keys;
    keys.cacheKeys = std::move(caches);
    keys.positionKeys = std::move(positions);
    // For a conditioner, outputs that happen to have these two shapes are ignored and both fields
    // stay unset.
    if (kind == ModelKind::flowLM) {
        if (!transformer || !eos) {
            throw DiscoveryError::missingFlowLMOutputsError(std::string(modelName), transformer.has_value(),
                                                            eos.has_value());
        }
        keys.transformerOut = std::move(transformer);
        keys.eosLogit = std::move(eos);
    }
    return keys;
}

PocketTtsLayerKeys PocketTtsLayerKeys::aneKeys(int layers, ModelKind kind) {
    PocketTtsLayerKeys keys;
    // Creating the list before the loop marks the split layout even when layers is 0 and all the
    // lists stay empty.
    keys.vCacheKeys.emplace();
    for (int layer = 0; layer < layers; ++layer) {
        const std::string index = std::to_string(layer);
        keys.cacheKeys.push_back("new_k_cache" + index);
        keys.vCacheKeys->push_back("new_v_cache" + index);
        keys.positionKeys.push_back("new_position" + index);
    }
    if (kind == ModelKind::flowLM) {
        keys.transformerOut = "transformer_out";
        keys.eosLogit = "is_eos";
    }
    return keys;
}

// Scans backward from the end for the run of numeric characters, then parses that run. "state_42"
// stops with runStart at 6 and reads 42, while "state_42b" gives nothing because its last
// character is not numeric.
std::optional<std::int64_t> PocketTtsLayerKeys::trailingNumber(std::string_view name) {
    // Whole characters are examined instead of bytes, since a numeric character such as "²" takes
    // several bytes in UTF-8.
    const std::vector<std::string> characters = platform::graphemes(name);
    std::size_t runStart = characters.size();
    while (runStart > 0 && platform::characterIsNumber(characters[runStart - 1])) {
        --runStart;
    }
    if (runStart == characters.size()) {
        return std::nullopt;
    }
    std::string run;
    for (std::size_t index = runStart; index < characters.size(); ++index) {
        run += characters[index];
    }
    // Only ASCII digits read; a sign cannot be in a run of numeric characters.
    return platform::decimalInteger(run);
}

} // namespace sonqua
