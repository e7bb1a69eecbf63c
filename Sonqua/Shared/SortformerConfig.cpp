#include "Sonqua/Shared/SortformerConfig.h"

namespace sonqua {

namespace {

using ModelNames::Sortformer::Variant;

SortformerConfig preset(Variant variant, int chunkLen, int chunkRightContext, int fifoLen) {
    SortformerConfig config;
    config.modelVariant = variant;
    config.chunkLen = chunkLen;
    config.chunkRightContext = chunkRightContext;
    config.fifoLen = fifoLen;
    return config;
}

} // namespace

// Every preset has one frame of left context and a speaker cache of 188 frames.
SortformerConfig SortformerConfig::fastV2() {
    return preset(Variant::fastV2, 6, 7, 40);
}

SortformerConfig SortformerConfig::fastV2_1() {
    return preset(Variant::fastV2_1, 6, 7, 40);
}

SortformerConfig SortformerConfig::balancedV2() {
    return preset(Variant::balancedV2, 6, 7, 188);
}

SortformerConfig SortformerConfig::balancedV2_1() {
    return preset(Variant::balancedV2_1, 6, 7, 188);
}

SortformerConfig SortformerConfig::highContextV2() {
    return preset(Variant::highContextV2, 340, 40, 40);
}

SortformerConfig SortformerConfig::highContextV2_1() {
    return preset(Variant::highContextV2_1, 340, 40, 40);
}

SortformerConfig SortformerConfig::efficientV2_1() {
    return preset(Variant::efficientV2_1, 25, 7, 40);
}

} // namespace sonqua
