#pragma once

#include <vector>

#include "Sonqua/G2P/Mandarin/MandarinPinyinNormalizer.h"

namespace sonqua {

// Rewrites the tones of a stretch of syllables as they are spoken in context: 不 (bu) and 一 (yi)
// take the tone their successor calls for, and in a run of third tones all but the last become
// second tones. Only `tone` changes; syllables are recognised by their base alone.
class MandarinToneSandhi {
public:
    MandarinToneSandhi() = delete;

    // Left to right: bu4 before a tone 4 becomes bu2; yi1 becomes yi4 before tones 1-3 and yi2 before
    // tone 4 (before a neutral tone it stays). Then every maximal run of tone-3 syllables keeps tone 3
    // only on its last syllable.
    static void apply(std::vector<MandarinPinyinNormalizer::Syllable>& syllables);
};

} // namespace sonqua
