#pragma once

#include <optional>

#include "Sonqua/Shared/Catalogue/ModelNames/Sortformer.h"

namespace sonqua {

// The geometry of the streaming Sortformer model's inputs: the chunk with its contexts, the FIFO
// and the speaker cache, all counted in encoder frames. One preset per model variant.
struct SortformerConfig {
    // Which variant the values were made for; absent means no bundle can be named.
    std::optional<ModelNames::Sortformer::Variant> modelVariant;
    ModelNames::Sortformer::ModelPrecision precision = ModelNames::Sortformer::ModelPrecision::fp16;
    // Mel frames per encoder frame.
    int subsamplingFactor = 8;
    int chunkLen = 6;
    int chunkLeftContext = 1;
    int chunkRightContext = 7;
    int fifoLen = 40;
    int spkcacheLen = 188;

    // The chunk with both contexts, in mel frames.
    constexpr int chunkMelFrames() const {
        return (chunkLen + chunkLeftContext + chunkRightContext) * subsamplingFactor;
    }

    static SortformerConfig fastV2();
    static SortformerConfig fastV2_1();
    static SortformerConfig balancedV2();
    static SortformerConfig balancedV2_1();
    static SortformerConfig highContextV2();
    static SortformerConfig highContextV2_1();
    static SortformerConfig efficientV2_1();

    friend bool operator==(const SortformerConfig&, const SortformerConfig&) = default;
};

} // namespace sonqua
