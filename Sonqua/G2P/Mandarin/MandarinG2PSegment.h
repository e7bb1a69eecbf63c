#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "Sonqua/G2P/Mandarin/MandarinPinyinNormalizer.h"

namespace sonqua {

// The pieces the Mandarin front end cuts a text into before it spells them.
namespace mandarin_segment {

// Tone-mark pinyin from the dictionary; `charCount` is the characters it covers.
struct Pinyin {
    std::vector<std::string> readings;
    int charCount = 0;
    bool operator==(const Pinyin&) const = default;
};
// Already parsed syllables, from the custom lexicon.
struct Syllables {
    std::vector<MandarinPinyinNormalizer::Syllable> syllables;
    bool operator==(const Syllables&) const = default;
};
// One character of the voice's punctuation set.
struct Punctuation {
    std::string text;
    bool operator==(const Punctuation&) const = default;
};
// Copied to the output unchanged.
struct Literal {
    std::string text;
    bool operator==(const Literal&) const = default;
};
// The g2pW model's reading of one polyphone, in tokens with a tone digit, in place of the
// dictionary's.
struct BopomofoOverride {
    std::string text;
    bool operator==(const BopomofoOverride&) const = default;
};

} // namespace mandarin_segment

using MandarinG2PSegment =
    std::variant<mandarin_segment::Pinyin, mandarin_segment::Syllables, mandarin_segment::Punctuation,
                 mandarin_segment::Literal, mandarin_segment::BopomofoOverride>;

// A polyphone read with the dictionary's first reading: the one-character pinyin segment that holds
// it and the character's index in the text.
struct MandarinPolyphoneTarget {
    std::size_t segmentIdx = 0;
    int charPos = 0;
    bool operator==(const MandarinPolyphoneTarget&) const = default;
};

struct MandarinSegmentResult {
    std::vector<MandarinG2PSegment> segments;
    std::vector<MandarinPolyphoneTarget> targets;
};

} // namespace sonqua
