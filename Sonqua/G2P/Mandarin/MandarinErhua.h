#pragma once

#include <vector>

#include "Sonqua/G2P/Mandarin/MandarinPinyinNormalizer.h"

namespace sonqua {

// Folds a stand-alone "er" syllable into the syllable before it as its r-colouring, before the
// syllables are spelled in tokens.
class MandarinErhua {
public:
    MandarinErhua() = delete;

    // From the end backwards: an "er" after a syllable that is neither empty nor "er" sets that
    // syllable's erhua flag and goes; its own tone is lost. ["a", "er", "er"] becomes
    // [a with erhua, "er"], and ["er", "er"] stays.
    static void merge(std::vector<MandarinPinyinNormalizer::Syllable>& syllables);
};

} // namespace sonqua
