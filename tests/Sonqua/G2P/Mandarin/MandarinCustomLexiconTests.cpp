/*
 * Tests how a custom word list is parsed from text, built from ready-made token texts, loaded from
 * disk, matched against split characters and merged with another list. A parsed line becomes a
 * word and its tokens, and a token is either a pinyin syllable with a tone or a bopomofo string
 * introduced by '@'. Faults in the content surface as KokoroAneError, and the tests compare the
 * whole message, so rewording one breaks them. The matching and merging tests get their lexicons
 * from parse, so a parsing fault shows up there as well.
 */
#include "Sonqua/G2P/Mandarin/MandarinCustomLexicon.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Error.h"
#include "Sonqua/Shared/Speech/KokoroAneError.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

using Syllable = MandarinPinyinNormalizer::Syllable;
using Token = MandarinCustomLexicon::Token;
using Tokens = std::vector<Token>;

// The message of the inputProcessingFailed error that parsing throws, or "parsed".
std::string lexiconError(std::string_view text) {
    try {
        // The parsed value is dropped, since the error alone matters here. An exception of another
        // type is not caught and fails the calling test.
        MandarinCustomLexicon::parse(text);
    } catch (const KokoroAneError& error) {
        EXPECT_EQ(error.errorCase(), KokoroAneError::Case::inputProcessingFailed);
        // what() is a fixed prefix followed by message(), which is why the callers can compare
        // message() alone.
        EXPECT_EQ(error.what(), "KokoroAne input processing failed: " + error.message());
        return error.message();
    }
    return "parsed";
}

TEST(MandarinCustomLexiconTests, ParsesPinyinAndBopomofoTokensWhateverTheWhiteSpace) {
    // Five lines give three words: the comment and the empty line add nothing. Tabs, runs of
    // blanks, leading blanks and the ideographic space U+3000 all separate in the same way.
    const MandarinCustomLexicon lexicon = MandarinCustomLexicon::parse(
        "# names\n\n  银行卡\tyin2   HANG2 \u3000ka3\n你 @ㄋㄧ3 @, ni3\n女 nü3\n");
    EXPECT_EQ(lexicon.count(), 3u);
    // Counted in characters, not bytes: 银行卡 takes nine bytes in UTF-8 but counts as 3.
    EXPECT_EQ(lexicon.maxKeyCharCount(), 3);
    // HANG2 comes out as base "hang" with tone 2, so case is folded and the digit split off.
    EXPECT_EQ(lexicon.entries().at("银行卡"),
              (Tokens{Syllable{"yin", 2}, Syllable{"hang", 2}, Syllable{"ka", 3}}));
    // The '@' is stripped from the stored text, punctuation such as ',' is accepted after it, and
    // both token kinds may mix within one word.
    EXPECT_EQ(lexicon.entries().at("你"), (Tokens{MandarinCustomLexicon::Bopomofo{"ㄋㄧ3"},
                                                  MandarinCustomLexicon::Bopomofo{","}, Syllable{"ni", 3}}));
    // ü is stored as v, so nü3 becomes base "nv" with tone 3.
    EXPECT_EQ(lexicon.entries().at("女"), (Tokens{Syllable{"nv", 3}}));
    EXPECT_EQ(MandarinCustomLexicon::parse("银行卡 yin2 hang2 ka3"),
              MandarinCustomLexicon::parse("银行卡\tyin2  hang2\t ka3"));
}

TEST(MandarinCustomLexiconTests, EachFaultIsReportedWithItsLineOrToken) {
    const std::vector<std::pair<std::string_view, std::string>> cases{
        {"# one\n# two\n行", "MandarinCustomLexicon: line 3 has no tokens: '行'"},
        {"  银行 \t", "MandarinCustomLexicon: line 1 has no tokens: '银行'"},
        {"# a\n银行 yin2 hang2\n\n#\n银行 yin2 xing2",
         "MandarinCustomLexicon: duplicate word '银行' on line 5"},
        {"你 @", "MandarinCustomLexicon: '你' has a bare '@' token"},
        {"你 @abc",
         "MandarinCustomLexicon: '你' bopomofo token contains char 'a' that is not in the v1.1-zh vocab"},
        {"你 @ㄋㄧ6",
         "MandarinCustomLexicon: '你' bopomofo token contains char '6' that is not in the v1.1-zh vocab"},
        {"字 zi",
         "MandarinCustomLexicon: '字' has invalid pinyin token 'zi' (expected base+tone-digit, e.g. 'zi4')"},
        {"字 zi0",
         "MandarinCustomLexicon: '字' has invalid pinyin token 'zi0' (expected base+tone-digit, e.g. 'zi4')"},
        {"字 zi6",
         "MandarinCustomLexicon: '字' has invalid pinyin token 'zi6' (expected base+tone-digit, e.g. 'zi4')"},
        {"字 4",
         "MandarinCustomLexicon: '字' has invalid pinyin token '4' (expected base+tone-digit, e.g. 'zi4')"},
        {"字 xx4", "MandarinCustomLexicon: '字' token 'xx4' parsed but MandarinBopomofoMap can't encode it"},
        {"字 ZI4\n你 @ㄋㄧ3", "parsed"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(lexiconError(text), expected) << text;
    }
}

TEST(MandarinCustomLexiconTests, TheTokenTextInitializerChecksEveryEntry) {
    // Splitting a line at white space cannot produce an empty word or an empty token, so those
    // checks are reached by passing the map directly.
    const auto fault = [](const std::map<std::string, std::vector<std::string>>& entries) -> std::string {
        try {
            MandarinCustomLexicon::fromTokenTexts(entries);
        } catch (const KokoroAneError& error) {
            return error.message();
        }
        return "built";
    };
    EXPECT_EQ(fault({{"", {"ni3"}}}), "MandarinCustomLexicon: empty word");
    EXPECT_EQ(fault({{"你", {}}}), "MandarinCustomLexicon: '你' has no tokens");
    EXPECT_EQ(fault({{"你", {"ni3", ""}}}), "MandarinCustomLexicon: '你' has an empty token");
    EXPECT_EQ(fault({{"你", {"ni3"}}}), "built");
}

TEST(MandarinCustomLexiconTests, LoadsUtf8FilesOnly) {
    const tamsel::testing::TemporaryDirectory directory;
    const auto good = directory.path() / "lexicon.txt";
    tamsel::testing::writeFile(good, "银行 yin2 hang2\n");
    EXPECT_EQ(MandarinCustomLexicon::load(good).count(), 1u);
    const auto bad = directory.path() / "bad.txt";
    // The bytes e8 a1 begin a three-byte sequence, but a newline stands where the third byte
    // belongs, so the whole file is refused.
    tamsel::testing::writeFile(bad, "银行 yin2 \xe8\xa1\n");
    try {
        MandarinCustomLexicon::load(bad);
        // Without this the test would pass silently if load returned normally.
        ADD_FAILURE() << "loaded";
    } catch (const KokoroAneError& error) {
        EXPECT_EQ(error.message(), "MandarinCustomLexicon: file is not valid UTF-8 at " + bad.string());
    }
    // A missing file is reported with a different exception type from bad content, so a caller
    // that wants both must catch both.
    EXPECT_THROW(MandarinCustomLexicon::load(directory.path() / "missing.txt"), platform::FileError);
}

TEST(MandarinCustomLexiconTests, TheLongestWordAtAPositionMatches) {
    const MandarinCustomLexicon lexicon =
        MandarinCustomLexicon::parse("银行 yin2 hang2\n银行卡 yin2 hang2 ka3\n");
    // Both words fit at position 0, and the three-character one wins over 银行.
    const std::vector<std::string> chars{"银", "行", "卡", "号"};
    const auto match = lexicon.longestMatch(chars, 0);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->length, 3);
    EXPECT_EQ(match->tokens->size(), 3u);
    // No word starts with 行, so position 1 finds nothing. Position 4 is the end of the list and 7
    // lies beyond a shorter one; both give no match instead of reading out of range.
    EXPECT_FALSE(lexicon.longestMatch(chars, 1));
    EXPECT_FALSE(lexicon.longestMatch(chars, 4));
    EXPECT_FALSE(lexicon.longestMatch({"银", "行"}, 7));
    // Near the end only the words that still fit are tried.
    EXPECT_EQ(lexicon.longestMatch({"我", "银", "行"}, 1)->length, 2);
    EXPECT_FALSE(MandarinCustomLexicon::empty().longestMatch(chars, 0));
    EXPECT_EQ(MandarinCustomLexicon::empty().count(), 0u);
    EXPECT_TRUE(MandarinCustomLexicon::empty().isEmpty());
}

TEST(MandarinCustomLexiconTests, AMergeTakesTheOthersTokensAndTheLongerKey) {
    const MandarinCustomLexicon first = MandarinCustomLexicon::parse("银行卡 yin2 hang2 ka3\n行 xing2\n");
    const MandarinCustomLexicon second = MandarinCustomLexicon::parse("行 hang2\n你 ni3\n");
    // Four entries become three words because 行 is in both lists, and there the argument's reading
    // replaces the receiver's.
    const MandarinCustomLexicon merged = first.merged(second);
    EXPECT_EQ(merged.count(), 3u);
    EXPECT_EQ(merged.entries().at("行"), (Tokens{Syllable{"hang", 2}}));
    // The larger of 3 and 1 is kept, although the longer word comes from the receiver.
    EXPECT_EQ(merged.maxKeyCharCount(), 3);
    // Swapping the two lists swaps the winner, so the order of a merge matters.
    EXPECT_EQ(second.merged(first).entries().at("行"), (Tokens{Syllable{"xing", 2}}));
}

} // namespace
} // namespace sonqua
