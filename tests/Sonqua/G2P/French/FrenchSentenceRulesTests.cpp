/*
 * Tests the sentence-level rules one by one: stress by word class and following token, spelled
 * acronyms, fixed phrases, elision, liaison and hyphenated compounds. Each rule is a free function
 * on strings or tokens, and where it needs a dictionary it receives one as a callable, here a
 * small map or a predicate. Expected values are exact phoneme strings, so a misplaced stress mark
 * fails a test just as a wrong sound does.
 */
#include "Sonqua/G2P/French/FrenchSentenceRules.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace sonqua::FrenchPhonology {
namespace {

// The map is moved into the closure, so the returned lookup owns its entries and can outlive the
// caller's arguments. The false in the entry leaves liaison allowed.
Lookup lexiconOf(std::map<std::string, std::string> entries) {
    return [entries = std::move(entries)](const std::string& word) -> std::optional<Pronunciation> {
        auto found = entries.find(word);
        if (found == entries.end()) {
            return std::nullopt;
        }
        return LexiconEntry{found->second, false};
    };
}

TEST(FrenchSentenceRules, StressComesFromTheWordClassAndThePauseAfterIt) {
    // The second argument is the token that follows. A pause lifts even an unstressed word to
    // primary: "vous" is bare before "avez" but stressed before a question mark.
    EXPECT_EQ(stressFor("vous", "?"), Stress::primary);
    EXPECT_EQ(stressFor("vous", "avez"), Stress::none);
    EXPECT_EQ(stressFor("avec", "elle"), Stress::secondary);
    EXPECT_EQ(stressFor("avec", ","), Stress::primary);
    EXPECT_EQ(stressFor("maison", "bleue"), Stress::primary);
    EXPECT_EQ(stressFor("de", "\u2026"), Stress::primary);
}

TEST(FrenchSentenceRules, OnlyCapitalConsonantRunsAndSingleLettersAreSpelled) {
    // Length and letters both count: four consonants are spelled and six are not, a single vowel
    // inside is enough to refuse, and Y is not taken as a consonant.
    const std::pair<std::string, bool> cases[] = {
        {"SNCF", true},  {"PDG", true}, {"B", true},  {"ONU", false},    {"UNESCO", false},
        {"Sncf", false}, {"A", false},  {"Y", false}, {"BCDFGH", false}, {"É", false},
    };
    for (const auto& [word, spelled] : cases) {
        EXPECT_EQ(isSpelledAcronym(word), spelled) << word;
    }
    // The caller passes lower case. The last letter name carries the primary mark and the earlier
    // ones secondary marks; a letter without a name yields an empty string.
    EXPECT_EQ(spell("sncf"), "ˌɛsˌɛnsˌeˈɛf");
    EXPECT_EQ(spell("pdg"), "pˌedˌeʒˈe");
    EXPECT_EQ(spell("b"), "bˈe");
    EXPECT_EQ(spell("ç"), "");
}

TEST(FrenchSentenceRules, FixedPhrasesMatchWholeWordTokensOnly) {
    // The second field tells words from punctuation. Matching ignores case, so "Tout LE monde"
    // still counts as the phrase.
    const std::vector<Token> sentence = {
        {"Tout", true, false}, {"LE", true, true}, {"monde", true, true}, {"etc", true, true}};
    // The result pairs the number of tokens consumed with the phonemes, so a caller can step over
    // the phrase: three tokens here, one for "etc".
    EXPECT_EQ(matchPhrase(sentence, 0),
              std::make_optional(std::make_pair(std::size_t{3}, std::string("tulmˈɔ̃d"))));
    EXPECT_EQ(matchPhrase(sentence, 3),
              std::make_optional(std::make_pair(std::size_t{1}, std::string("ɛtseteʁˈa"))));
    EXPECT_EQ(matchPhrase(sentence, 1), std::nullopt);
    // Index 4 is one past the last token and must give no match rather than read beyond the end.
    EXPECT_EQ(matchPhrase(sentence, 4), std::nullopt);
    const std::vector<Token> broken = {
        {"tout", true, false}, {",", false, false}, {"le", true, true}, {"monde", true, true}};
    EXPECT_EQ(matchPhrase(broken, 0), std::nullopt);
}

TEST(FrenchSentenceRules, ElisionSplitsOffAKnownPrefixUnlessTheLexiconHoldsTheWhole) {
    const auto knows = [](const std::string& word) { return word == "aujourd'hui" || word == "l'on"; };
    struct Case {
        std::string lower;
        bool endedWithApostrophe;
        std::string prefix, remaining, key;
    };
    // An empty prefix means nothing was split off. For "qu" the flag says an apostrophe ended the
    // token, so the whole token becomes the prefix and no word remains. "l'on" stays whole because
    // the lexicon knows it, yet its stress is still looked up under "on", the part after the
    // apostrophe.
    const Case cases[] = {
        {"l'ami", false, "l", "ami", "ami"},
        {"jusqu'à", false, "ʒysk", "à", "à"},
        {"qu", true, "k", "", ""},
        {"presqu'île", false, "", "presqu'île", "presqu'île"},
        {"aujourd'hui", false, "", "aujourd'hui", "aujourd'hui"},
        {"l'on", false, "", "l'on", "on"},
        {"maison", false, "", "maison", "maison"},
    };
    for (const auto& item : cases) {
        const Elision elision = applyElision(item.lower, item.endedWithApostrophe, knows);
        EXPECT_EQ(elision.prefixPhonemes, item.prefix) << item.lower;
        EXPECT_EQ(elision.remainingWord, item.remaining) << item.lower;
        EXPECT_EQ(elision.stressKey, item.key) << item.lower;
    }
}

TEST(FrenchSentenceRules, LiaisonSoundsTheLatentFinalConsonant) {
    struct Case {
        std::string word, phonemes, expected;
    };
    // The spelling decides which consonant sounds. It may be added ("un" gains n, "grand" gains t)
    // or replace the final one ("six" turns s into z, "neuf" turns f into v). "petit" already ends
    // in t and gains no second one, while "amis" and "chat" stay silent.
    const Case cases[] = {
        {"les", "le", "lez"},
        {"six", "sˈis", "sˈiz"},
        {"neuf", "nˈœf", "nˈœv"},
        {"un", "œ̃", "œ̃n"},
        {"grand", "ɡʁˈɑ̃", "ɡʁˈɑ̃t"},
        {"parlent", "pˈaʁl", "pˈaʁlt"},
        {"trop", "tʁˈo", "tʁˈop"},
        {"beaucoup", "bokˌu", "bokˌup"},
        {"amis", "amˈi", "amˈi"},
        {"roses", "ʁˈoz", "ʁˈozz"},
        {"vous", "vu", "vuz"},
        {"bon", "bˈɔ̃", "bˈɔ̃n"},
        {"petit", "pətˈit", "pətˈit"},
        {"fait", "fɛ", "fɛt"},
        {"", "a", "a"},
        {"chat", "ʃˈa", "ʃˈa"},
        {"'", "", ""},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(applyLiaison(item.word, item.phonemes), item.expected) << item.word;
    }
    // A leading stress mark is skipped before the test, and the glide w counts as a vowel. A mark
    // with nothing after it is not a vowel.
    EXPECT_TRUE(startsWithVowel("ˈami"));
    EXPECT_TRUE(startsWithVowel("wazo"));
    EXPECT_FALSE(startsWithVowel("ˈʃa"));
    EXPECT_FALSE(startsWithVowel("ˈ"));
}

TEST(FrenchSentenceRules, CompoundsStressAndLinkTheirParts) {
    const auto lookup = lexiconOf({{"a", "a"},
                                   {"il", "il"},
                                   {"donne", "dɔn"},
                                   {"moi", "mwa"},
                                   {"vont", "vɔ̃"},
                                   {"ils", "il"},
                                   {"est", "ɛ"},
                                   {"ce", "sə"}});
    // The linking "t" has no entry in this lexicon and still sounds, as a bare consonant between
    // the two words.
    EXPECT_EQ(compoundPhonemes("a-t-il", lookup).phonemes, "atil");
    // The verb takes the primary mark and the pronoun after it a secondary one.
    EXPECT_EQ(compoundPhonemes("donne-moi", lookup).phonemes, "dˈɔnmwˌa");
    // The t before "il" is the latent final consonant of "vont", brought out by the vowel that
    // follows. In "est-ce" no vowel follows, so no t appears, and "ce" loses its schwa.
    EXPECT_EQ(compoundPhonemes("vont-ils", lookup).phonemes, "vˈɔ̃til");
    EXPECT_EQ(compoundPhonemes("est-ce", lookup).phonemes, "ɛs");
    // A lone hyphen has no parts and yields the empty result.
    EXPECT_EQ(compoundPhonemes("-", lookup), WordPhonemes{});
}

} // namespace
} // namespace sonqua::FrenchPhonology
