/*
 * Loads lexicons from files written for each test and checks the parsed tables, the word lookup
 * and the ways loading can fail. A fixture deflates the lexicon text and stores the aux JSON;
 * failure tests then overwrite a file or point to a missing one. Bad content is expected as a
 * tokenizer failure with a fixed text, whereas broken JSON syntax and unreadable files come
 * through as exceptions of their own types.
 */
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/Error.h"
#include "Sonqua/Shared/PackageResources.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsError.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsLexicon.h"
#include "tests/Sonqua/TTS/LuxTTS/LuxTtsG2pFixture.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

// The description of the converter failure loading the two files gives.
std::string luxTtsLoadFailureOf(const testing::LuxTtsG2pFiles& files) {
    // Only LuxTtsError is caught; an exception of another type goes on to the test and fails it.
    try {
        files.loadLexicon();
    } catch (const LuxTtsError& error) {
        EXPECT_EQ(error.errorCase(), LuxTtsError::Case::tokenizerFailed);
        return error.description();
    }
    // Equals none of the expected descriptions, so a load that succeeds fails the caller's
    // comparison.
    return "no failure";
}

TEST(LuxTtsLexicon, ReadsLexiconLinesAsKeyMidAndSixOptionalForms) {
    // Each line tries one rule: no tab means no entry, "word" has an empty mid form, and the
    // second "twice" replaces the first. Empty optional fields are read as absent, and a ninth
    // field is dropped.
    const testing::LuxTtsG2pFiles files("notab\n"
                                        "word\t\n"
                                        "twice\tfirst\n"
                                        "gaps\tm\t\t\tv\t\t\tr\n"
                                        "full\tm\tf\tu\tv\tp\ts\tr\tignored\n"
                                        "\n"
                                        "Don't\tcapital\n"
                                        "twice\tsecond\n"
                                        // CR LF is one character: the next line runs on into this one.
                                        "joined\tx\r\nnext\ty\n",
                                        testing::emptyAux);
    const LuxTtsLexicon g2p = files.loadLexicon();
    EXPECT_FALSE(g2p.entries().contains("notab"));
    EXPECT_EQ(g2p.entries().at("word"), LuxTtsLexicon::Row{""});
    EXPECT_EQ(g2p.entries().at("twice"), LuxTtsLexicon::Row{"second"});
    EXPECT_EQ(g2p.entries().at("gaps"),
              (LuxTtsLexicon::Row{"m", std::nullopt, std::nullopt, "v", std::nullopt, std::nullopt, "r"}));
    EXPECT_EQ(g2p.entries().at("full"), (LuxTtsLexicon::Row{"m", "f", "u", "v", "p", "s", "r"}));
    EXPECT_EQ(g2p.entries().at("joined"), (LuxTtsLexicon::Row{"x\r\nnext", "y"}));
    EXPECT_FALSE(g2p.entries().contains("next"));
    // The six keys are word, twice, gaps, full, Don't and joined; the blank line adds none.
    EXPECT_EQ(g2p.entries().size(), 6u);
}

TEST(LuxTtsLexicon, LooksUpTheExactKeyThenItsLowerCaseWithTypewriterApostrophes) {
    // The first two keys differ only in case, so the result shows which step found the word.
    // "Don’t" matches the capital row once its apostrophe is replaced; "DON’T" matches no key as
    // it stands and is found in lower case.
    const testing::LuxTtsG2pFiles files("don't\tlower\nDon't\tcapital\nNASA\tupper\n", testing::emptyAux);
    const LuxTtsLexicon g2p = files.loadLexicon();
    // ASSERT ends the test on a null result, which the next line would otherwise dereference.
    ASSERT_NE(g2p.lookup("Don’t"), nullptr);
    EXPECT_EQ(g2p.lookup("Don’t")->mid, "capital");
    ASSERT_NE(g2p.lookup("DON’T"), nullptr);
    EXPECT_EQ(g2p.lookup("DON’T")->mid, "lower");
    // Only the word's own lower case is tried, never the upper case of a lower-case word.
    EXPECT_EQ(g2p.lookup("nasa"), nullptr);
    EXPECT_EQ(g2p.lookup("won't"), nullptr);

    // Without the capital row the same word falls through to the lower-case one.
    const LuxTtsLexicon lowerOnly =
        testing::LuxTtsG2pFiles("don't\tlower\n", testing::emptyAux).loadLexicon();
    ASSERT_NE(lowerOnly.lookup("Don’t"), nullptr);
    EXPECT_EQ(lowerOnly.lookup("Don’t")->mid, "lower");
}

TEST(LuxTtsLexicon, ReadsPhrasesHomographsWordSetsAndLetters) {
    const testing::LuxTtsG2pFiles files("", R"({
        "phrases": {
            "a  b": {"mid": "m", "midcap": "M", "final": 5, "r": "r"},
            "c d e": {"start": "s", "startcap": "S", "vowel": "v", "flags": ["x", "$atend"]},
            "f g": {"final": "f", "flags": "$atend"}
        },
        "homographs": {"read": {"past": "ɹˈɛd", "other": "x"}},
        "flag_sets": {
            "verbf": ["to"], "verbsf": ["it"], "nounf": ["the"], "pastf": ["had"], "pause": ["and"],
            "brk": ["but"], "allcaps": ["nasa", "un"], "abbrev": ["un", "ok"], "unread": ["anything"]
        },
        "letters": {"a": "ˈeɪ"}
    })");
    const LuxTtsLexicon g2p = files.loadLexicon();

    // The expected entry leaves "final" unset, because the number 5 in the JSON is not a string
    // and is passed over. The flag words come from the key, and its double space yields no empty
    // word, though the key itself keeps both spaces.
    LuxTtsLexicon::PhraseEntry twoWords;
    twoWords.mid = "m";
    twoWords.midcap = "M";
    twoWords.rvar = "r";
    twoWords.flagWords = {"a", "b"};
    EXPECT_EQ(g2p.phrases().at("a  b"), twoWords);
    // "$atend" counts wherever it stands in the list; here it follows "x".
    EXPECT_TRUE(g2p.phrases().at("c d e").atEndOnly);
    EXPECT_EQ(g2p.phrases().at("c d e").startcap, "S");
    // "flags" of another shape counts as empty.
    EXPECT_FALSE(g2p.phrases().at("f g").atEndOnly);
    // The longest key, "c d e", has three words.
    EXPECT_EQ(g2p.maxPhraseLength(), 3u);

    EXPECT_EQ(g2p.homographs().at("read").at("past"), "ɹˈɛd");
    EXPECT_EQ(g2p.verbf(), LuxTtsLexicon::StringSet{"to"});
    EXPECT_EQ(g2p.verbsf(), LuxTtsLexicon::StringSet{"it"});
    EXPECT_EQ(g2p.nounf(), LuxTtsLexicon::StringSet{"the"});
    EXPECT_EQ(g2p.pastf(), LuxTtsLexicon::StringSet{"had"});
    // A set that the file does not name is empty rather than an error.
    EXPECT_TRUE(g2p.verbextend().empty());
    // The words of "pause" and "brk" end up in one set.
    EXPECT_EQ(g2p.pauseWords(), (LuxTtsLexicon::StringSet{"and", "but"}));
    // "un" is also listed under "abbrev", which takes it out of this set; "ok" is only there and
    // adds nothing.
    EXPECT_EQ(g2p.allcapsWords(), LuxTtsLexicon::StringSet{"nasa"});
    EXPECT_EQ(g2p.letters().at("a"), "ˈeɪ");

    const LuxTtsLexicon empty = testing::LuxTtsG2pFiles("", testing::emptyAux).loadLexicon();
    EXPECT_TRUE(empty.phrases().empty());
    // The length is 1 and not 0 even with no phrases.
    EXPECT_EQ(empty.maxPhraseLength(), 1u);
}

TEST(LuxTtsLexicon, AuxJsonOfAnotherShapeIsMalformed) {
    // Each text below is valid JSON with one thing of the wrong shape, and the message is the same
    // for all. A non-string homograph form fails the load, unlike the non-string phrase form in
    // the test above.
    const std::string malformed = "LuxTTS tokenizer failure: malformed G2P aux JSON";
    for (const char* malformedAux : {
             R"([])",
             R"({"homographs": {}, "flag_sets": {}, "letters": {}})",
             R"({"phrases": {}, "homographs": {}, "flag_sets": {}, "letters": []})",
             R"({"phrases": {"a b": "m"}, "homographs": {}, "flag_sets": {}, "letters": {}})",
             R"({"phrases": {}, "homographs": {"read": "x"}, "flag_sets": {}, "letters": {}})",
             R"({"phrases": {}, "homographs": {"read": {"past": 1}}, "flag_sets": {}, "letters": {}})",
             R"({"phrases": {}, "homographs": {}, "flag_sets": {"verbf": "to"}, "letters": {}})",
             R"({"phrases": {}, "homographs": {}, "flag_sets": {"verbf": ["to", 2]}, "letters": {}})",
             R"({"phrases": {}, "homographs": {}, "flag_sets": {}, "letters": {"a": null}})",
         }) {
        EXPECT_EQ(luxTtsLoadFailureOf(testing::LuxTtsG2pFiles("", malformedAux)), malformed) << malformedAux;
    }
    // Text that is not JSON at all is reported by the parser's own exception, not as a
    // LuxTtsError.
    EXPECT_THROW(testing::LuxTtsG2pFiles("", "{").loadLexicon(), nlohmann::json::parse_error);
}

TEST(LuxTtsLexicon, ALexiconThatDoesNotInflateOrIsNotUtf8Fails) {
    const testing::LuxTtsG2pFiles notDeflate("", testing::emptyAux);
    // The low three bits of 0xff announce a last block of type 3, which DEFLATE reserves, so
    // inflating fails at the first byte.
    tamsel::testing::writeFile(notDeflate.lexiconFile(), "\xff\xff\xff\xff");
    EXPECT_EQ(luxTtsLoadFailureOf(notDeflate),
              "LuxTTS tokenizer failure: cannot decompress lexicon: invalid block type");

    const testing::LuxTtsG2pFiles truncated("", testing::emptyAux);
    const std::string whole = testing::rawDeflated("word\tmid\nother\tform\n");
    // Half of a valid stream: what is there can be decoded, but the end never comes.
    tamsel::testing::writeFile(truncated.lexiconFile(), whole.substr(0, whole.size() / 2));
    EXPECT_EQ(luxTtsLoadFailureOf(truncated),
              "LuxTTS tokenizer failure: cannot decompress lexicon: unexpected end of stream");

    const testing::LuxTtsG2pFiles empty("", testing::emptyAux);
    // A file of no bytes differs from the fixture's deflated empty text, which is a complete
    // stream.
    tamsel::testing::writeFile(empty.lexiconFile(), "");
    EXPECT_EQ(luxTtsLoadFailureOf(empty),
              "LuxTTS tokenizer failure: cannot decompress lexicon: unexpected end of stream");

    // 0xC3 opens a two-byte sequence and 0x28 cannot continue it. The data inflates well, so only
    // the encoding check can reject it.
    EXPECT_EQ(luxTtsLoadFailureOf(testing::LuxTtsG2pFiles("word\t\xc3\x28\n", testing::emptyAux)),
              "LuxTTS tokenizer failure: lexicon is not UTF-8");
}

TEST(LuxTtsLexicon, FilesThatCannotBeReadFailAsTheFileSystemSays) {
    const testing::LuxTtsG2pFiles files("", testing::emptyAux);
    // The other file is present in each call, so the exception can only be about the missing one.
    EXPECT_THROW(LuxTtsLexicon(files.lexiconFile().parent_path() / "missing.zz", files.auxFile()),
                 platform::FileError);
    EXPECT_THROW(LuxTtsLexicon(files.lexiconFile(), files.auxFile().parent_path() / "missing.json"),
                 platform::FileError);
}

TEST(LuxTtsLexicon, TheBundledResourcesAreFoundInTheResourceDirectoryOnly) {
    // A program in the build tree has no share/sonqua beside it.
    try {
        LuxTtsLexicon g2p;
        FAIL() << "found bundled resources";
    } catch (const LuxTtsError& error) {
        EXPECT_EQ(error.description(), "LuxTTS tokenizer failure: bundled G2P resources missing");
    }

    const tamsel::testing::TemporaryDirectory folder;
    // A directory takes the aux file's name, while the lexicon is a regular, empty file: being
    // empty does not keep it from being found.
    std::filesystem::create_directory(folder.path() / "luxtts_en_us_g2p_aux.json");
    tamsel::testing::writeFile(folder.path() / "luxtts_en_us_lexicon.tsv.zz", "");
    EXPECT_EQ(packageResource("luxtts_en_us_lexicon.tsv", "zz", folder.path()),
              folder.path() / "luxtts_en_us_lexicon.tsv.zz");
    // A folder of that name is no resource.
    EXPECT_EQ(packageResource("luxtts_en_us_g2p_aux", "json", folder.path()), std::nullopt);
}

} // namespace
} // namespace sonqua
