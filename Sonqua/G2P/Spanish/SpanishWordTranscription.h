#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One Spanish word to phonemes by rule: foreign letters folded, letters to segments, segments to
// syllables, the stressed syllable found and each syllable written with its mark. The allophones
// β ð ɣ are the sentence front end's.
namespace sonqua::SpanishG2P {

enum class Stress { primary, secondary, none };

enum class SegmentKind { consonant, vowel, glide };

struct Segment {
    std::string phone; // "" for a silent h inside a word, which still parts the letters around it
    SegmentKind kind = SegmentKind::consonant;
    bool accented = false;
};

struct Syllable {
    std::vector<std::size_t> onset;
    std::vector<std::size_t> nucleus; // never empty
    std::vector<std::size_t> coda;
};

std::string phonemizeWord(std::string_view word, Stress stress);

// The word with every letter outside the Spanish alphabet reduced to its base letter, or dropped.
std::string foldForeign(std::string_view word);
std::vector<Segment> segment(const std::vector<std::string>& letters);
// May turn glides into vowels; nothing when no segment is a vowel or glide.
std::optional<std::vector<Syllable>> syllabify(std::vector<Segment>& segments);
std::size_t stressedSyllable(std::string_view word, const std::vector<Segment>& segments,
                             const std::vector<Syllable>& syllables);

} // namespace sonqua::SpanishG2P
