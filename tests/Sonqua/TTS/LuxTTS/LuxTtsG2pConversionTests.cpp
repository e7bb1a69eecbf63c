/*
 * Sends short texts through a grapheme-to-phoneme converter and compares the phoneme strings it
 * gives. The lexicon and aux data below have distinct forms for the positions a word can take, so
 * the output tells which form was picked and why. The phonemize tests share one converter, built
 * on first use and handed out as const. The last two tests call the static helpers flagWord and
 * firstPhone and need no converter.
 */
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "Sonqua/TTS/LuxTTS/LuxTtsG2p.h"
#include "tests/Sonqua/TTS/LuxTTS/LuxTtsG2pFixture.h"

namespace sonqua {
namespace {

// Fields: key, mid, final, unstr, vowel, pause, start, rvar. Final forms end in "ː" and pause forms in "ʔ"
// so that every choice shows in the output.
constexpr std::string_view conversionLexicon = "hello\thɛlˈoʊ\thɛlˈoʊː\n"
                                               "world\twˈɜːld\twˈɜːldː\n"
                                               "a\tɐ\tˈeɪ\n"
                                               "b\tbˈiː\tbˈiːː\n"
                                               "well\twˈɛl\n"
                                               "known\tnˈoʊn\tnˈoʊnː\n"
                                               "up-to-date\tʌptədˈeɪt\tʌptədˈeɪtː\n"
                                               "new\tnˈuː\t\t\t\tnˈuːʔ\n"
                                               "york\tjˈɔːɹk\tjˈɔːɹkː\n"
                                               "big\tbˈɪɡ\n"
                                               "red\tɹˈɛd\t\t\t\tɹˈɛdʔ\n"
                                               "and\tænd\n"
                                               "blue\tblˈuː\tblˈuːː\n"
                                               "to\ttə\n"
                                               "record\tɹˈɛkɚd\tɹˈɛkɚdː\n"
                                               "the\tðə\n"
                                               "had\thæd\n"
                                               "read\tɹˈiːd\tɹˈiːdː\n"
                                               "lead\tlˈiːd\tlˈiːdː\n"
                                               "not\tnˈɑːt\n"
                                               "quickly\tkwˈɪkli\n"
                                               "nasa\tnˈæsə\n"
                                               "thank\tθˈæŋk\n"
                                               "you\tjˈuː\n"
                                               "all\tˈɔːl\tˈɔːlː\n"
                                               "good\tɡˈʊd\n"
                                               "morning\tmˈɔːɹnɪŋ\tmˈɔːɹnɪŋː\n"
                                               "far\tfˈɑ\t\tfɑ\tfˈɑɹ\t\t\tfˈɑːɹ\n"
                                               "at\tˈæt\t\tət\tˈæɾ\n"
                                               "of\təv\n"
                                               "home\thˈoʊm\n"
                                               "wait\twˈeɪt\twˈeɪtː\n"
                                               "now\tnˈaʊ\tnˈaʊː\n"
                                               "phone\tfˈoʊn\n"
                                               "he\thiː\n"
                                               "his\thɪz\n"
                                               "uses\tjˈuːsɪz\tjˈuːsɪzː\n";

// The word sets steer the homographs: after "to" the verb form is wanted, after "his" the noun and
// after "had" the past, while "not" keeps the wish alive. "and" can make the word before it pause,
// and "nasa" is read as a word even in capitals.
constexpr std::string_view conversionAux = R"({
    "phrases": {
        "new york": {"mid": "nuːjˈɔːɹk", "final": "nuːjˈɔːɹkː"},
        "thank you": {"final": "θˈæŋkjuː"},
        "good morning": {"start": "ɡʊdmˈɔːɹnɪŋ", "flags": ["$atend"]}
    },
    "homographs": {
        "record": {"verb": "ɹɪkˈɔːɹd", "noun": "ɹˈɛkɚd"},
        "read": {"past": "ɹˈɛd"},
        "lead": {"past": "lˈɛd"},
        "uses": {"verb": "jˈuːzɪz", "noun": "jˈuːsɪz"}
    },
    "flag_sets": {
        "verbf": ["to"], "verbsf": ["he"], "nounf": ["his"], "pastf": ["had"], "verbextend": ["not"],
        "pause": ["and"], "allcaps": ["nasa"]
    },
    "letters": {"a": "ˈeɪ", "b": "bˈiː", "f": "ˈɛf", "i": "ˈaɪ"}
})";

const LuxTtsG2p& conversionConverter() {
    // The static is built on the first call and reused after that. The files object is a temporary
    // that ends with this statement, so load() has to take in both files before it returns.
    static const LuxTtsG2p g2p = testing::LuxTtsG2pFiles(conversionLexicon, conversionAux).load();
    return g2p;
}

struct LuxTtsPhonemeCase {
    std::string_view text;
    std::string_view phonemes;
};

void expectLuxTtsPhonemes(std::initializer_list<LuxTtsPhonemeCase> cases) {
    for (const LuxTtsPhonemeCase& item : cases) {
        EXPECT_EQ(conversionConverter().phonemize(item.text), item.phonemes) << "text: «" << item.text << "»";
    }
}

TEST(LuxTtsG2pConversion, PunctuationEndsClausesAndIsEmittedOrReadAloudWhenItTouchesBothSides) {
    // A mark between two letters does not end the clause: in "a.b" the period is read as "dot" and
    // "a" keeps its mid form, while in "a. b" the "a" stands alone and takes its final form. In a
    // run of marks the inner ones are read aloud, so "!!!" gives a mark, the spoken word and a
    // mark. A dash is written as a semicolon, and "#" leaves nothing.
    expectLuxTtsPhonemes({
        {"", ""},
        {" \t\n ", ""},
        {"!!!", "!ˈɛkskləmˌeɪʃən!"},
        {"Hello!!", "hɛlˈoʊ ˈɛkskləmˌeɪʃən!"},
        // Each word is alone in its clause and takes its final form; the comma's space never doubles.
        {"Hello, world", "hɛlˈoʊː, wˈɜːldː"},
        {"Hello ,  world.", "hɛlˈoʊː, wˈɜːldː."},
        {"a.b", "ɐ dˈɑːt bˈiːː"},
        {"a. b", "ˈeɪ.bˈiːː"},
        {"a,b", "ɐ bˈiːː"},
        {"a? b", "ˈeɪ?bˈiːː"},
        {"Hello — world", "hɛlˈoʊː; wˈɜːldː"},
        {"Hello # world", "hɛlˈoʊ wˈɜːldː"},
    });
}

TEST(LuxTtsG2pConversion, AClauseEndingAtAnEllipsisOrAQuestionMarkInsideAWordIsKeptApartFromTheNext) {
    // Both words take their final forms here, so the clause did end, but no mark is written and a
    // space has to part them. When a period follows the ellipsis, as in the last row, it takes the
    // place of that space.
    expectLuxTtsPhonemes({
        {"wait…now", "wˈeɪtː nˈaʊː"},
        {"wait … now", "wˈeɪtː nˈaʊː"},
        {"wait...now", "wˈeɪtː nˈaʊː"},
        {"a?b", "ˈeɪ bˈiːː"},
        {"… now", "nˈaʊː"},
        {"wait… . now", "wˈeɪtː.nˈaʊː"},
    });
}

TEST(LuxTtsG2pConversion, HyphenatedWordsAreLookedUpWholeThenPartByPart) {
    // "up-to-date" has a row of its own. "well-known" has none, so "well" in its mid form and
    // "known" in its final form are joined without a space. A hyphen with spaces around it leaves
    // two separate words.
    expectLuxTtsPhonemes({
        {"well-known", "wˈɛlnˈoʊnː"},
        {"up-to-date", "ʌptədˈeɪtː"},
        {"well - known", "wˈɛl nˈoʊnː"},
    });
}

TEST(LuxTtsG2pConversion, PhrasesMatchWhereTheyAreUsableAndNotAcrossAQuotingMark) {
    // "new york" has a mid and a final form, so the same phrase ends differently at the end of a
    // clause and before "now".
    expectLuxTtsPhonemes({
        {"new york", "nuːjˈɔːɹkː"},
        {"New York now", "nuːjˈɔːɹk nˈaʊː"},
        // The opening quote breaks the phrase and makes the word before it pause; it is not emitted.
        {"new \"york", "nˈuːʔ jˈɔːɹkː"},
        {"new (york)", "nˈuːʔ jˈɔːɹkː"},
        // A phrase with only a final form ends a clause or is not used.
        {"thank you", "θˈæŋkjuː"},
        {"thank you all", "θˈæŋk jˈuː ˈɔːlː"},
        // Only a start form, for the end only: the whole clause or nothing.
        {"good morning", "ɡʊdmˈɔːɹnɪŋ"},
        {"good morning all", "ɡˈʊd mˈɔːɹnɪŋ ˈɔːlː"},
    });
}

TEST(LuxTtsG2pConversion, APauseWordNeedsTwoWordsBeforeItAndAWordAfterIt) {
    // In the first row "big" and "red" stand before "and", so "red" takes its pause form, marked
    // by "ʔ". With one word before it, or none after it, "red" keeps its mid form.
    expectLuxTtsPhonemes({
        {"big red and blue", "bˈɪɡ ɹˈɛdʔ ænd blˈuːː"},
        {"red and blue", "ɹˈɛd ænd blˈuːː"},
        {"big red and", "bˈɪɡ ɹˈɛd ænd"},
        // Counted from the last break.
        {"big \"red and blue", "bˈɪɡ ɹˈɛd ænd blˈuːː"},
    });
}

TEST(LuxTtsG2pConversion, WordsBeforeAHomographSetWhichOfItsFormsIsRead) {
    // A form chosen from the homograph table is used as it is, without the "ː" of a final form:
    // "to record" against "the record". In "had read lead read" the past reaches the first two
    // homographs, and the last word falls back to its lexicon row. "quickly" is in no set and ends
    // the effect of "to", which "not" does not.
    expectLuxTtsPhonemes({
        {"to record", "tə ɹɪkˈɔːɹd"},
        {"the record", "ðə ɹˈɛkɚdː"},
        {"had read lead read", "hæd ɹˈɛd lˈɛd ɹˈiːdː"},
        {"to not record", "tə nˈɑːt ɹɪkˈɔːɹd"},
        {"to quickly record", "tə kwˈɪkli ɹˈɛkɚdː"},
        // After a word of "verbsf" only a word ending in "s" is read as a verb.
        {"he uses", "hiː jˈuːzɪz"},
        {"he record", "hiː ɹˈɛkɚdː"},
        {"his record", "hɪz ɹˈɛkɚd"},
        {"his uses", "hɪz jˈuːsɪz"},
    });
}

TEST(LuxTtsG2pConversion, AllCapitalWordsAreSpelledUnlessListed) {
    // "FBI" is joined from the letter names without spaces, and each primary stress but the last
    // is lowered to a secondary one. "iPhone" is split before its capital: a letter name, then a
    // lexicon word.
    expectLuxTtsPhonemes({
        {"NASA", "nˈæsə"},
        {"FBI", "ˌɛfbˌiːˈaɪ"},
        {"A", "ˈeɪ"},
        {"iPhone", "ˈaɪ fˈoʊn"},
    });
}

TEST(LuxTtsG2pConversion, UnstressedFormsLinkToAVowelWithRAndFlap) {
    // "of" and "the" carry no stress mark, so the word before them takes its unstressed form.
    // Before a vowel that form is linked: "fɑ" gains an "ɹ" and "ət" ends in a flap. Among the
    // stressed forms, "far" has one for a following "ɹ" (red) and another for a following vowel
    // (all).
    expectLuxTtsPhonemes({
        {"far of", "fɑɹ əv"},
        {"at of", "əɾ əv"},
        {"at the", "ət ðə"},
        // A stressed word after it keeps the stressed forms.
        {"at home", "ˈæt hˈoʊm"},
        {"far red", "fˈɑːɹ ɹˈɛd"},
        {"far all", "fˈɑɹ ˈɔːlː"},
    });
}

TEST(LuxTtsG2pConversion, FlagWordsAreLowerCaseBasesOfContractions) {
    // "won't", "can't" and "shan't" do not give their base by just dropping "n't", unlike "don't".
    // A lone lower-case "i" has no flag word, while "I" gives "i". Typographic and typewriter
    // apostrophes both work.
    const std::vector<std::pair<std::string_view, std::optional<std::string>>> cases{
        {"I", "i"},          {"i", std::nullopt}, {"Hello", "hello"}, {"won't", "will"},   {"Can't", "can"},
        {"shan't", "shall"}, {"Don’t", "do"},     {"we'll", "will"},  {"they've", "have"}, {"it's", "is"},
    };
    for (const auto& [token, flag] : cases) {
        EXPECT_EQ(LuxTtsG2p::flagWord(token), flag) << token;
    }
}

TEST(LuxTtsG2pConversion, TheFirstPhoneSkipsStressMarks) {
    // The tilde is a combining character of its own, so the first phone here is two code points
    // long. A string with nothing but stress marks has no phone at all.
    EXPECT_EQ(LuxTtsG2p::firstPhone("ˈˌə̃b"), "ə̃");
    EXPECT_EQ(LuxTtsG2p::firstPhone("ˈ"), std::nullopt);
    EXPECT_EQ(LuxTtsG2p::firstPhone(""), std::nullopt);
}

} // namespace
} // namespace sonqua
