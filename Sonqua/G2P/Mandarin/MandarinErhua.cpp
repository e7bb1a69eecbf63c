#include "Sonqua/G2P/Mandarin/MandarinErhua.h"

namespace sonqua {

void MandarinErhua::merge(std::vector<MandarinPinyinNormalizer::Syllable>& syllables) {
    // The folded syllables are marked on the backward walk and removed in one pass after it, so a
    // long stretch costs linear time.
    std::vector<bool> folded(syllables.size(), false);
    bool anyFolded = false;
    // `index` is one past the syllable looked at, so that the walk stops at the second syllable.
    std::size_t index = syllables.size();
    while (index >= 2) {
        MandarinPinyinNormalizer::Syllable& previous = syllables[index - 2];
        if (syllables[index - 1].base == "er" && !previous.base.empty() && previous.base != "er") {
            previous.erhua = true;
            folded[index - 1] = true;
            anyFolded = true;
            index -= 2;
        } else {
            index -= 1;
        }
    }
    if (!anyFolded) {
        return;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < syllables.size(); ++i) {
        if (!folded[i]) {
            if (kept != i) {
                syllables[kept] = std::move(syllables[i]);
            }
            ++kept;
        }
    }
    syllables.resize(kept);
}

} // namespace sonqua
