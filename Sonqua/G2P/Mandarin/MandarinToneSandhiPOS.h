#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Sonqua/G2P/Mandarin/MandarinPinyinNormalizer.h"

namespace sonqua {

// Tone sandhi for callers that know the word segmentation and part-of-speech tags of the syllables:
// third-tone runs are resolved inside words first and then across word boundaries, the A-not-A
// question form (shi4 bu4 shi4) keeps bu4, and yi1 standing alone as a numeral (tag "m") keeps its
// tone.
class MandarinToneSandhiPOS {
public:
    MandarinToneSandhiPOS() = delete;

    // The syllables [begin, end) of one word.
    struct WordRange {
        std::size_t begin = 0;
        std::size_t end = 0;
    };

    // `words` in text order with one tag per word. With two or more syllables, throws
    // std::invalid_argument and changes nothing unless there is at least one word, as many tags as
    // words, and every range runs forwards and ends inside the syllable list.
    static void apply(std::vector<MandarinPinyinNormalizer::Syllable>& syllables,
                      const std::vector<WordRange>& words, const std::vector<std::string>& tags);
};

} // namespace sonqua
