/*
 * Pins how words outside the lexicon get a pronunciation, using a tiny lexicon and an incomplete
 * set of letter names. The converter's oovPron is tested on whole words, and the steps it can draw
 * on, camelParts, suffixS, letterNameWithStress and spellLetters, are then tested alone. Expected
 * strings are UTF-8 phonemes compared exactly, stress marks included.
 */
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/TTS/LuxTTS/LuxTtsMissingWords.h"
#include "tests/Sonqua/TTS/LuxTTS/LuxTtsG2pFixture.h"

namespace sonqua {
namespace {

constexpr std::string_view missingWordsLexicon = "cat\tkˈæt\n"
                                                 "boss\tbˈɔs\n"
                                                 "dog\tdˈɔɡ\n"
                                                 "phone\tfˈoʊn\n"
                                                 "do\tdˈuː\n"
                                                 "mc\tmˈɪk\n"
                                                 "donald\tdˈɑnəld\n";

// Letters such as "a" and "x" have no name here on purpose of the cases below, which need a letter
// that yields a bare stress mark.
constexpr std::string_view missingWordsAux = R"({
    "phrases": {}, "homographs": {}, "flag_sets": {},
    "letters": {"b": "bˈiː", "i": "ˈaɪ", "l": "ˈɛl", "n": "ˈɛn", "o": "ˈoʊ", "r": "ˈɑːɹ", "t": "tˈiː", "z": "zˈiː"}
})";

LuxTtsMissingWords missingWordsConverter() {
    // Static, so the lexicon is loaded once and outlives each converter built from it.
    static const LuxTtsLexicon lexicon =
        testing::LuxTtsG2pFiles(missingWordsLexicon, missingWordsAux).loadLexicon();
    return LuxTtsMissingWords(lexicon);
}

TEST(LuxTtsMissingWords, BuildsPluralsPossessivesAndCamelCaseFromKnownPiecesAndSpellsTheRest) {
    // Known stems take an ending, camel pieces are joined by a space, and spelled letters run
    // together with secondary stress on all but the last. A curly apostrophe counts like a
    // straight one, and words without letters give an empty result.
    const std::vector<std::pair<std::string_view, std::string_view>> cases{
        {"cats", "kˈæts"},
        {"boss's", "bˈɔsɪz"},
        {"Boss’s", "bˈɔsɪz"},
        {"dogs'", "dˈɔɡz"},
        {"zorbl", "zˌiːˌoʊˌɑːɹbˌiːˈɛl"},
        {"iPhone", "ˈaɪ fˈoʊn"},
        {"McDonald", "mˈɪk dˈɑnəld"},
        // Letters without a name give only their stress mark.
        {"XZ", "ˌzˈiː"},
        // An all-capital word with an apostrophe goes by its pieces: "DO", "N'" (spelled) and "T".
        {"DON'T", "dˈuː ˈɛn tˈiː"},
        {"42", ""},
        {"+", ""},
    };
    for (const auto& [word, pronunciation] : cases) {
        EXPECT_EQ(missingWordsConverter().oovPron(word), pronunciation) << word;
    }
}

TEST(LuxTtsMissingWords, CamelPartsSplitBeforeEachCapitalThatStartsALowerCaseRun) {
    // An apostrophe behaves like a lower-case character: "don't" stays whole, while in "DON'T" the
    // N and its apostrophe form a piece. A digit before a lower-case letter opens a piece as a
    // capital would.
    const std::vector<std::pair<std::string_view, std::vector<std::string>>> cases{
        {"iPhone", {"i", "Phone"}},     {"HTMLParser", {"HTML", "Parser"}},
        {"McDonald", {"Mc", "Donald"}}, {"a1b", {"a", "1b"}},
        {"hello", {"hello"}},           {"ABC", {"ABC"}},
        {"don't", {"don't"}},           {"DON'T", {"DO", "N'", "T"}},
        {"ÉcoleÉté", {"École", "Été"}}, {"", {}},
    };
    for (const auto& [word, pieces] : cases) {
        EXPECT_EQ(LuxTtsMissingWords::camelParts(word), pieces) << word;
    }
}

TEST(LuxTtsMissingWords, EndingsAndLetterStressFollowTheLastAndFirstVowelCharacters) {
    EXPECT_EQ(LuxTtsMissingWords::suffixS(""), "");
    // The ending follows the last sound: s, ʃ and ʒ take ɪz, the voiceless θ and t take s, and ɡ
    // takes z. An empty pronunciation stays empty.
    EXPECT_EQ(LuxTtsMissingWords::suffixS("bˈʌs"), "bˈʌsɪz");
    EXPECT_EQ(LuxTtsMissingWords::suffixS("wˈɪʃ"), "wˈɪʃɪz");
    EXPECT_EQ(LuxTtsMissingWords::suffixS("ɹˈuːʒ"), "ɹˈuːʒɪz");
    EXPECT_EQ(LuxTtsMissingWords::suffixS("bˈæθ"), "bˈæθs");
    EXPECT_EQ(LuxTtsMissingWords::suffixS("kˈæt"), "kˈæts");
    EXPECT_EQ(LuxTtsMissingWords::suffixS("dˈɔɡ"), "dˈɔɡz");

    EXPECT_EQ(LuxTtsMissingWords::letterNameWithStress("ˈɛf", "ˌ"), "ˌɛf");
    // Old stress marks are dropped and the new one goes before the first vowel, or to the front
    // when there is none.
    EXPECT_EQ(LuxTtsMissingWords::letterNameWithStress("dˌʌbəljˈuː", "ˈ"), "dˈʌbəljuː");
    EXPECT_EQ(LuxTtsMissingWords::letterNameWithStress("ʃ", "ˈ"), "ˈʃ");
    EXPECT_EQ(LuxTtsMissingWords::letterNameWithStress("", "ˌ"), "ˌ");

    // The unnamed "a" is the last letter, so its primary mark is all that remains; the hyphen and
    // digit add nothing.
    EXPECT_EQ(missingWordsConverter().spellLetters("a-1"), "ˈ");
    EXPECT_EQ(missingWordsConverter().spellLetters("123"), "");
    EXPECT_EQ(missingWordsConverter().spellLetters("Bob"), "bˌiːˌoʊbˈiː");
}

} // namespace
} // namespace sonqua
