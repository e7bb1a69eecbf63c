/*
 * Checks how the timings of recognized words are carried over to a rescored text with different
 * words. Unchanged words keep their times, and a replaced run hands its whole span to the words
 * that take its place. An empty result means that there is nothing to apply, either because the
 * text is the same or because words were purely added or removed.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Speech/SpeechEngine.h"

namespace tamsel {
namespace {

struct BoostedWordsCase {
    const char* name;
    std::vector<Word> recognized;
    const char* rescored;
    std::optional<std::vector<Word>> expected;
};

TEST(SpeechEngineBoostedWordsTest, CarriesTheRecognizedTimesOver) {
    const std::vector<Word> kubernetes{{"kuber", 0, 200}, {"net", 200, 400}, {"ease", 400, 900}};
    const std::vector<Word> helloKuber{{"hello", 0, 300}, {"kuber", 300, 700}};
    // Replacements share the span evenly: "Cooper Tino" splits 300 to 700 at 500. With 10 to 20
    // over three words the inner borders are cut to whole milliseconds, 13 and 16, and the last
    // word ends exactly at 20. A span that ends before it starts collapses to its start time.
    const BoostedWordsCase cases[] = {
        {"three words become one", kubernetes, "Kubernetes", std::vector<Word>{{"Kubernetes", 0, 900}}},
        {"one word becomes two", helloKuber, "hello Cooper Tino",
         std::vector<Word>{{"hello", 0, 300}, {"Cooper", 300, 500}, {"Tino", 500, 700}}},
        {"only capitals change", helloKuber, "hello Kuber",
         std::vector<Word>{{"hello", 0, 300}, {"Kuber", 300, 700}}},
        {"punctuation and spacing around a replacement", helloKuber, "  hello\tKubernetes. ",
         std::vector<Word>{{"hello", 0, 300}, {"Kubernetes.", 300, 700}}},
        {"a span split unevenly", std::vector<Word>{{"a", 10, 20}}, "x y z",
         std::vector<Word>{{"x", 10, 13}, {"y", 13, 16}, {"z", 16, 20}}},
        {"a reversed span has no length", std::vector<Word>{{"a", 50, 40}}, "x y",
         std::vector<Word>{{"x", 50, 50}, {"y", 50, 50}}},
        {"a pure insertion", helloKuber, "hello there kuber", std::nullopt},
        {"a pure deletion", helloKuber, "kuber", std::nullopt},
        {"no change", helloKuber, "hello kuber", std::nullopt},
        {"no words", helloKuber, " \n ", std::nullopt},
        {"nothing recognized", {}, "hello", std::nullopt},
    };
    for (const BoostedWordsCase& c : cases) {
        EXPECT_EQ(SpeechEngine::boostedWords(c.recognized, c.rescored), c.expected) << c.name;
    }
}

TEST(SpeechEngineBoostedWordsTest, FindsOneReplacementInALongDictation) {
    std::vector<Word> words;
    for (int i = 0; i < 1500; ++i) {
        // Just seven different words repeat, so an alignment could easily slip to a neighbouring
        // copy of the same word.
        words.push_back(Word{.text = "w" + std::to_string(i % 7), .startMs = i * 100, .endMs = i * 100 + 90});
    }
    std::string text;
    for (int i = 0; i < 1500; ++i) {
        text += (i == 700 ? std::string("Kubernetes") : words[static_cast<std::size_t>(i)].text) + " ";
    }
    const auto boosted = SpeechEngine::boostedWords(words, text);
    // Stops the test here if there is no result, since the lines below dereference it.
    ASSERT_TRUE(boosted);
    ASSERT_EQ(boosted->size(), 1500u);
    // Word 700 starts at 700 * 100 ms and lasts 90 ms; its neighbours must be untouched, which
    // shows that the replacement did not spread.
    EXPECT_EQ((*boosted)[700], (Word{"Kubernetes", 70000, 70090}));
    EXPECT_EQ((*boosted)[699], words[699]);
    EXPECT_EQ((*boosted)[701], words[701]);
}

} // namespace
} // namespace tamsel
