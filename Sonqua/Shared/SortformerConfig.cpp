/*
 * Builds SortformerConfig values by two routes: the long constructor clamps three of its
 * arguments, while sortformerPreset overwrites fields of a default value and clamps nothing. The
 * named presets take the second route, and Variant reaches them through a table of function
 * pointers indexed by its enum value. Variant's two members are defined here because they need the
 * complete SortformerConfig, which its own header only forward-declares.
 */
#include "Sonqua/Shared/SortformerConfig.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace sonqua {

namespace {

using ModelNames::Sortformer::Variant;

// Fields not passed keep their declared defaults. New numbers must satisfy the constructor's
// limits themselves: for a chunk of 340 and a FIFO of 40 the period has to lie in 340 to 380.
SortformerConfig sortformerPreset(Variant variant, int chunkLen, int chunkRightContext, int fifoLen,
                                  int spkcacheUpdatePeriod) {
    SortformerConfig config;
    config.modelVariant = variant;
    config.chunkLen = chunkLen;
    config.chunkRightContext = chunkRightContext;
    config.fifoLen = fifoLen;
    config.spkcacheUpdatePeriod = spkcacheUpdatePeriod;
    return config;
}

} // namespace

// Members initialize in declaration order, so numSpeakers and the already clamped chunkLen are
// ready when later members use them. With 3 silence frames and 4 speakers the cache is at least
// 16; with a chunk of 6 and a FIFO of 40, a period of 100 becomes 46.
SortformerConfig::SortformerConfig(std::optional<ModelNames::Sortformer::Variant> variant,
                                   ModelNames::Sortformer::ModelPrecision weights, int core, int left,
                                   int right, int fifo, int cache, int period, float silence,
                                   int silenceFrames, float scoreFloor, float latestBoost, float strongRate,
                                   float weakRate, float minPosRate, bool debug)
    : modelVariant(variant), precision(weights), chunkLen(std::max(core, 1)), chunkLeftContext(left),
      chunkRightContext(right), fifoLen(fifo),
      // Every speaker keeps at least one real frame besides its silence frames.
      spkcacheLen(std::max(cache, (silenceFrames + 1) * numSpeakers)),
      spkcacheUpdatePeriod(std::max(chunkLen, std::min(fifo + chunkLen, period))),
      spkcacheSilFramesPerSpk(silenceFrames), debugMode(debug), silenceThreshold(silence),
      predScoreThreshold(scoreFloor), scoresBoostLatest(latestBoost), strongBoostRate(strongRate),
      weakBoostRate(weakRate), minPosScoresRate(minPosRate) {}

// Every preset has one frame of left context and a speaker cache of 188 frames.
SortformerConfig SortformerConfig::defaultConfig() {
    return fastV2_1();
}

SortformerConfig SortformerConfig::fastV2() {
    return sortformerPreset(Variant::fastV2, 6, 7, 40, 31);
}

SortformerConfig SortformerConfig::fastV2_1() {
    // Differs from fastV2 only in modelVariant, which isCompatible does not compare, so the two
    // count as compatible.
    return sortformerPreset(Variant::fastV2_1, 6, 7, 40, 31);
}

SortformerConfig SortformerConfig::balancedV2() {
    // The chunk is (6 + 1 + 7) * 8 = 112 mel frames as in the fast presets, but the longer FIFO
    // makes them incompatible.
    return sortformerPreset(Variant::balancedV2, 6, 7, 188, 144);
}

SortformerConfig SortformerConfig::balancedV2_1() {
    return sortformerPreset(Variant::balancedV2_1, 6, 7, 188, 144);
}

SortformerConfig SortformerConfig::highContextV2() {
    return sortformerPreset(Variant::highContextV2, 340, 40, 40, 340);
}

SortformerConfig SortformerConfig::highContextV2_1() {
    return sortformerPreset(Variant::highContextV2_1, 340, 40, 40, 340);
}

SortformerConfig SortformerConfig::efficientV2_1() {
    return sortformerPreset(Variant::efficientV2_1, 25, 7, 40, 31);
}

namespace ModelNames::Sortformer {

namespace {

// Ordered as the variants' enumeration.
constexpr std::array<SortformerConfig (*)(), 7> variantPresets{
    &SortformerConfig::fastV2,        &SortformerConfig::fastV2_1,      &SortformerConfig::balancedV2,
    &SortformerConfig::balancedV2_1,  &SortformerConfig::highContextV2, &SortformerConfig::highContextV2_1,
    &SortformerConfig::efficientV2_1,
};

} // namespace

SortformerConfig Variant::defaultConfiguration() const {
    // The enum value is the index, so a new case needs its table entry at the same position.
    return variantPresets[static_cast<std::size_t>(value())]();
}

bool Variant::isCompatible(const SortformerConfig& config) const {
    return defaultConfiguration().isCompatible(config);
}

} // namespace ModelNames::Sortformer

} // namespace sonqua
