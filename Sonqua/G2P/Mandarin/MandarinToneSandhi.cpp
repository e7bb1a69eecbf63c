#include "Sonqua/G2P/Mandarin/MandarinToneSandhi.h"

namespace sonqua {

void MandarinToneSandhi::apply(std::vector<MandarinPinyinNormalizer::Syllable>& syllables) {
    const std::size_t count = syllables.size();
    if (count < 2) {
        return;
    }
    for (std::size_t i = 0; i + 1 < count; ++i) {
        MandarinPinyinNormalizer::Syllable& current = syllables[i];
        const int nextTone = syllables[i + 1].tone;
        if (current.base == "bu" && current.tone == 4 && nextTone == 4) {
            current.tone = 2;
        } else if (current.base == "yi" && current.tone == 1) {
            if (nextTone >= 1 && nextTone <= 3) {
                current.tone = 4;
            } else if (nextTone == 4) {
                current.tone = 2;
            }
        }
    }
    // A third tone followed by another third tone is the one of a run that is not last.
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (syllables[i].tone == 3 && syllables[i + 1].tone == 3) {
            syllables[i].tone = 2;
        }
    }
}

} // namespace sonqua
