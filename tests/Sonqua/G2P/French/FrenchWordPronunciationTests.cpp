/*
 * Tests how a single French word gets its phonemes. A lookup answers with either a lexicon entry,
 * already in the target notation, or a raw pronunciation, which must first be mapped to that
 * notation using the spelling as a guide. The stress helpers then place or remove marks, and
 * wordPhonemes ties the steps together, trying the parts of a compound when the whole is unknown.
 */
#include "Sonqua/G2P/French/FrenchWordPronunciation.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace sonqua::FrenchPhonology {
namespace {

// Unlike a plain string map, the entries keep their kind, so one table can mix lexicon entries
// with raw pronunciations.
Lookup lookupIn(std::map<std::string, Pronunciation> entries) {
    return [entries = std::move(entries)](const std::string& word) -> std::optional<Pronunciation> {
        auto found = entries.find(word);
        if (found == entries.end()) {
            return std::nullopt;
        }
        return found->second;
    };
}

TEST(FrenchWordPronunciation, MapsOtherNotationsOntoTheLexicons) {
    struct Case {
        std::string phonemes;
        std::string word;
        std::string expected;
    };
    // Several rules read the spelling, so the same phonemes can map differently: "pɔze" closes to
    // "poze" for "poser", while "pɔme" stays for "pommer". An empty spelling leaves just the rules
    // that work on sounds alone.
    const Case cases[] = {
        {"ɔptəniʁ", "obtenir", "ɔbtəniʁ"}, // written b before t
        {"bel", "belle", "bɛl"},           // e before a written double consonant
        {"teʁ", "terre", "tɛʁ"},
        {"pɔze", "poser", "poze"},     // ɔ in an open syllable closes
        {"pɔme", "pommer", "pɔme"},    // unless a double consonant follows the written o
        {"pti", "petit", "pəti"},      // schwa of the first syllable restored
        {"bɛl", "belle", "bɛl"},       // a doubled letter keeps it out
        {"samədi", "samedi", "samdi"}, // vowel, consonant, schwa, consonant, vowel
        {"ʒəl", "", "ʒəl"},            // fewer than five scalars keep their schwa
        {"liɲe", "ligne", "linje"},
        {"liɲ", "", "liɲ"}, // final after i
        {"baɲ", "", "banj"},
        {"kot", "côte", "koːt"}, // written circumflex lengthens
        {"pɥisk", "", "pyisk"},
        {"gʼa‿", "", "ɡa"},
        {"ʃœvø", "", "ʃøvø"},   // œ before the stressed vowel
        {"pœʁ", "peur", "pœʁ"}, // œ in the stressed syllable stays
        {"œ̃", "un", "œ̃"},       // nasal vowels untouched
        {"tablije", "tablier", "tablie"},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(mapToEspeak(item.phonemes, item.word), item.expected)
            << item.phonemes << " / " << item.word;
    }
}

TEST(FrenchWordPronunciation, StressFallsOnTheLastVowelAvoidingAFinalSchwa) {
    // Indices count Unicode scalars, not bytes. In "fijə" the final schwa is passed over for the i
    // at index 1, but in "ʒəl" the schwa is the only vowel and is taken. Without any vowel the
    // result is -1, and addStress then leaves the text unchanged.
    EXPECT_EQ(lastVowelIndex(scalarsOf("ʒəl")), 1);
    EXPECT_EQ(lastVowelIndex(scalarsOf("fijə")), 1);
    EXPECT_EQ(lastVowelIndex(scalarsOf("pʁ")), -1);
    // The mark goes directly before the vowel, not before the syllable's first consonant.
    EXPECT_EQ(addStress("bɔ̃ʒuʁ", Stress::primary), "bɔ̃ʒˈuʁ");
    EXPECT_EQ(addStress("bɔ̃ʒuʁ", Stress::secondary), "bɔ̃ʒˌuʁ");
    EXPECT_EQ(addStress("bɔ̃ʒuʁ", Stress::none), "bɔ̃ʒuʁ");
    EXPECT_EQ(addStress("pʁ", Stress::primary), "pʁ");
    EXPECT_EQ(stripStress("ˌabˈa"), "aba");
}

TEST(FrenchWordPronunciation, LexiconEntriesKeepOrLoseTheirMarks) {
    const auto lookup = lookupIn({{"bonjour", LexiconEntry{"bˌɔ̃ʒˈuʁ", false}},
                                  {"haricot", LexiconEntry{"aʁiko", true}},
                                  {"poser", RawPronunciation{"pɔze"}},
                                  {"hache", RawPronunciation{"ʼaʃ"}}});
    // For primary stress, an entry that already has marks is kept as written, its secondary mark
    // included. The other levels strip the marks first, and secondary then puts a single new one
    // on the last vowel.
    EXPECT_EQ(wordPhonemes("bonjour", Stress::primary, lookup), (WordPhonemes{"bˌɔ̃ʒˈuʁ", false}));
    EXPECT_EQ(wordPhonemes("bonjour", Stress::none, lookup), (WordPhonemes{"bɔ̃ʒuʁ", false}));
    EXPECT_EQ(wordPhonemes("bonjour", Stress::secondary, lookup), (WordPhonemes{"bɔ̃ʒˌuʁ", false}));
    EXPECT_EQ(wordPhonemes("haricot", Stress::primary, lookup), (WordPhonemes{"aʁikˈo", true}));
    // A raw pronunciation is mapped before it is stressed: "pɔze" becomes "poze", then "pozˈe".
    EXPECT_EQ(wordPhonemes("poser", Stress::primary, lookup), (WordPhonemes{"pozˈe", false}));
    // The leading ʼ is not a sound: it is removed from the phonemes and turned into the flag that
    // lexicon entries carry as their second field.
    EXPECT_EQ(wordPhonemes("hache", Stress::none, lookup), (WordPhonemes{"aʃ", true}));
}

TEST(FrenchWordPronunciation, UnknownCompoundsAreTheirKnownPartsWithOneMark) {
    std::vector<std::string> asked;
    const auto known =
        lookupIn({{"presqu", LexiconEntry{"pʁɛsk", false}}, {"île", LexiconEntry{"ˈil", false}}});
    // Wraps the table to record each request, since the order of lookups is part of what is
    // tested.
    const Lookup lookup = [&](const std::string& word) {
        asked.push_back(word);
        return known(word);
    };
    EXPECT_EQ(wordPhonemes("presqu'île", Stress::primary, lookup).phonemes, "pʁɛskˈil");
    // The whole word is tried before its parts. This check must precede the lookups below, which
    // add to the same list.
    EXPECT_EQ(asked, (std::vector<std::string>{"presqu'île", "presqu", "île"}));
    // With no known part, the result is empty rather than a guess.
    EXPECT_EQ(wordPhonemes("zorg-blup", Stress::primary, lookup), WordPhonemes{});
    EXPECT_EQ(wordPhonemes("zorg", Stress::primary, lookup), WordPhonemes{});
}

} // namespace
} // namespace sonqua::FrenchPhonology
