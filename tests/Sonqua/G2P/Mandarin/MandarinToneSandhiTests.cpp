/*
 * Runs tone changes over syllables written as "ni3 hao3" and compares the resulting tones.
 * MandarinToneSandhi::apply works on the bare syllables, and MandarinToneSandhiPOS::apply also
 * takes word ranges and one tag per word, which can hold a change back. Both rewrite the list in
 * place. Ranges are half-open: {0, 2} covers syllables 0 and 1.
 */
#include "Sonqua/G2P/Mandarin/MandarinToneSandhi.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/G2P/Mandarin/MandarinToneSandhiPOS.h"

namespace sonqua {
namespace {

using Syllable = MandarinPinyinNormalizer::Syllable;
using WordRange = MandarinToneSandhiPOS::WordRange;

// "ni3 hao3" as syllables.
std::vector<Syllable> syllablesOf(std::string_view written) {
    std::vector<Syllable> list;
    std::size_t start = 0;
    while (start < written.size()) {
        std::size_t end = written.find(' ', start);
        if (end == std::string_view::npos) {
            end = written.size();
        }
        const std::string_view word = written.substr(start, end - start);
        // The last character is the tone, so '3' - '0' gives 3, and the rest is the base.
        // Syllables must be parted by exactly one space, since an empty piece has no last
        // character.
        list.push_back(Syllable{std::string(word.substr(0, word.size() - 1)), word.back() - '0', false});
        start = end + 1;
    }
    return list;
}

std::vector<int> tones(const std::vector<Syllable>& list) {
    std::vector<int> result;
    for (const Syllable& syllable : list) {
        result.push_back(syllable.tone);
    }
    return result;
}

TEST(MandarinToneSandhiTests, RewritesBuYiAndThirdToneRuns) {
    struct Case {
        std::string_view input;
        std::vector<int> expected;
    };
    // The changes of bu and yi run from left to right: in "bu4 bu4 bu4" the first still sees a 4
    // and becomes 2, then the second sees the last one's 4. From right to left the first would see
    // a 2 and stay 4. The last has no successor and keeps its tone.
    const std::vector<Case> cases{
        {"ni3 hao3", {2, 3}},
        {"ni3 hen3 hao3", {2, 2, 3}},
        {"bu4 shi4", {2, 4}},
        {"bu4 hao3", {4, 3}},
        {"yi1 ge4", {2, 4}},
        {"yi1 tian1", {4, 1}},
        {"yi1 ren2", {4, 2}},
        {"yi1 qi3", {4, 3}},
        {"yi1 ge5", {1, 5}},
        {"bu4 bu4 bu4", {2, 2, 4}}, // each judged by its successor's tone at that moment
        {"hao3", {3}},
        {"hao3 ma5 hao3", {3, 5, 3}}, // a neutral tone ends a run
        {"yi1 bai3 wu3", {4, 2, 3}},  // yi becomes 4 before a third tone, then the run resolves
    };
    for (const Case& c : cases) {
        std::vector<Syllable> list = syllablesOf(c.input);
        MandarinToneSandhi::apply(list);
        EXPECT_EQ(tones(list), c.expected) << c.input;
    }
}

TEST(MandarinToneSandhiPOSTests, KeepsQuestionFormsNumeralsAndWordsApart) {
    struct Case {
        std::string_view input;
        std::vector<WordRange> words;
        std::vector<std::string> tags;
        std::vector<int> expected;
    };
    // Between two equal verbs bu keeps its 4, though shi4 alone after it would make it 2. A lone
    // yi tagged m keeps 1, while the tag d lets it change. In "xiao3 lao3 hu3" the word of two is
    // resolved first: lao becomes 2, so xiao no longer stands before a third tone and stays 3.
    // Three words of one syllable change as one run instead.
    const std::vector<Case> cases{
        {"shi4 bu4 shi4", {{0, 1}, {1, 2}, {2, 3}}, {"v", "d", "v"}, {4, 4, 4}},
        {"bu4 shi4", {{0, 1}, {1, 2}}, {"d", "v"}, {2, 4}},
        {"yi1 ge4", {{0, 1}, {1, 2}}, {"m", "q"}, {1, 4}},
        {"yi1 ge4", {{0, 2}}, {"m"}, {2, 4}}, // inside a longer numeral word it changes
        {"yi1 ge4", {{0, 1}, {1, 2}}, {"d", "q"}, {2, 4}},
        {"xiao3 lao3 hu3", {{0, 1}, {1, 3}}, {"a", "n"}, {3, 2, 3}},
        {"ni3 hen3 hao3", {{0, 1}, {1, 2}, {2, 3}}, {"r", "d", "a"}, {2, 2, 3}},
        {"hao3 hao3", {{0, 1}, {1, 1}, {1, 2}}, {"a", "x", "a"}, {3, 3}}, // an empty word stops the run
        {"hao3", {}, {}, {3}}, // one syllable is left alone whatever the words
    };
    for (const Case& c : cases) {
        std::vector<Syllable> list = syllablesOf(c.input);
        MandarinToneSandhiPOS::apply(list, c.words, c.tags);
        EXPECT_EQ(tones(list), c.expected) << c.input;
    }
}

TEST(MandarinToneSandhiPOSTests, RejectsIllFormedWordsUnchanged) {
    struct Case {
        const char* fault;
        std::vector<WordRange> words;
        std::vector<std::string> tags;
    };
    // An empty word list is an error here because there are two syllables; a single syllable is
    // accepted without words.
    const std::vector<Case> cases{
        {"no words", {}, {}},
        {"fewer tags than words", {{0, 1}, {1, 2}}, {"n"}},
        {"more tags than words", {{0, 2}}, {"n", "n"}},
        {"a range past the end", {{0, 1}, {1, 3}}, {"n", "n"}},
        {"a reversed range", {{1, 0}, {1, 2}}, {"n", "n"}},
    };
    for (const Case& c : cases) {
        std::vector<Syllable> list = syllablesOf("ni3 hao3");
        EXPECT_THROW(MandarinToneSandhiPOS::apply(list, c.words, c.tags), std::invalid_argument) << c.fault;
        // Rewriting would turn these tones into 2 and 3, so an equal list shows that the words are
        // checked before a tone is touched.
        EXPECT_EQ(list, syllablesOf("ni3 hao3")) << c.fault;
    }
}

} // namespace
} // namespace sonqua
