/*
 * Builds dictionary records byte by byte and checks how they are parsed, measured and loaded from
 * disk. A single-character record is a 32-bit scalar, a count byte and that many readings; a
 * phrase record is a 16-bit byte length, the word, a count byte and its readings. A reading is a
 * length byte followed by UTF-8. The record helpers supply well-formed input, and the truncation
 * cases spell out or extend the bytes by hand. Parse failures are compared by their text through
 * dictLoadError, while file errors are a separate exception type.
 */
#include "Sonqua/G2P/Mandarin/MandarinPinyinDict.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Error.h"
#include "tests/Sonqua/G2P/Mandarin/LittleEndianBytes.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

using Readings = std::vector<std::string>;

using testing::uint32Bytes;

// The scalar is a plain 32-bit number, so that values that are no Unicode scalar, such as 0xD800,
// can be written too.
std::string singleRecord(std::uint32_t scalar, const Readings& readings) {
    return testing::pinyinSingleRecord(scalar, readings);
}

std::string phraseRecord(std::string_view word, const Readings& readings) {
    return testing::pinyinPhraseRecord(word, readings);
}

// The description of the LoadError that parsing throws, or "parsed".
template <typename Parse> std::string dictLoadError(Parse parse) {
    // The result of parse is dropped, since the message alone matters. An exception of another
    // type is not caught here, so a platform::FileError would fail the calling test instead of
    // passing for a parse error.
    try {
        parse();
    } catch (const MandarinPinyinDict::LoadError& error) {
        return error.what();
    }
    return "parsed";
}

TEST(MandarinPinyinDictTests, ParsesRecordsToTheEndWithTheLaterRecordWinning) {
    // 行 occurs twice with different lists: the second replaces the first whole, with no merging,
    // so háng comes before xíng. A count of zero gives an empty list, which differs from one
    // reading of zero length.
    const std::string singles = singleRecord(U'好', {"hǎo", "hào"}) + singleRecord(U'行', {"xíng"}) +
                                singleRecord(U'行', {"háng", "xíng"}) + singleRecord(U'无', {}) +
                                singleRecord(U'空', {""}) + singleRecord(0xD800, {"x"}) +
                                singleRecord(0x110000, {"y"});
    const MandarinPinyinDict::Singles parsed = MandarinPinyinDict::parseSingles(singles);
    EXPECT_EQ(parsed, (MandarinPinyinDict::Singles{{U'好', {"hǎo", "hào"}},
                                                   {U'行', {"háng", "xíng"}},
                                                   {U'无', {}},
                                                   {U'空', {""}},
                                                   {0xD800, {"x"}}, // stored as read, never matched
                                                   {0x110000, {"y"}}}));

    const std::string phrases = phraseRecord("你好", {"nǐ", "hǎo"}) + phraseRecord("银行", {"yín", "xíng"}) +
                                phraseRecord("银行", {"yín", "háng"}) + phraseRecord("", {});
    EXPECT_EQ(MandarinPinyinDict::parsePhrases(phrases),
              (MandarinPinyinDict::Phrases{{"你好", {"nǐ", "hǎo"}}, {"银行", {"yín", "háng"}}, {"", {}}}));

    // Ending exactly between records is a clean end, so zero bytes give an empty dictionary and no
    // error.
    EXPECT_TRUE(MandarinPinyinDict::parseSingles("").empty());
    EXPECT_TRUE(MandarinPinyinDict::parsePhrases("").empty());
}

TEST(MandarinPinyinDictTests, NamesTheFieldOfEachTruncation) {
    const std::string good = singleRecord(U'好', {"hǎo"});
    const std::string goodPhrase = phraseRecord("你好", {"nǐ", "hǎo"});
    struct Case {
        std::string bytes;
        bool phrases;
        std::string_view expected;
    };
    // The message tells which field ran out. A reading cut before its length byte is "pinyin", one
    // with fewer bytes than its length is "payload", and a complete payload that is not valid
    // UTF-8 is "utf8": C3 needs a continuation byte and 28 is none. Literals holding a zero byte
    // are given an explicit size, as they would otherwise end there; the letter a is kept in a
    // separate literal because it would be read as another hex digit of the escape.
    const std::vector<Case> cases{
        {std::string(4, 'x'), false, "Mandarin G2P dict singles is truncated"},
        {good + uint32Bytes(U'行'), false, "Mandarin G2P dict singles is truncated"}, // no count byte
        {uint32Bytes(U'行') + "\x02\x04xing", false, "Mandarin G2P dict singles pinyin is truncated"},
        {uint32Bytes(U'行') + "\x01\x05xin", false, "Mandarin G2P dict singles pinyin payload is truncated"},
        {uint32Bytes(U'行') + "\x01\x02\xC3\x28", false,
         "Mandarin G2P dict singles pinyin utf8 is truncated"},
        {std::string("\x01\x00", 2), true, "Mandarin G2P dict phrases is truncated"},
        {goodPhrase + "\x02", true, "Mandarin G2P dict phrases is truncated"},
        // The word length ends at the file's end: the count byte is missing.
        {std::string("\x02\x00", 2) + "ab", true, "Mandarin G2P dict phrases payload is truncated"},
        {std::string("\x09\x00", 2) + "abc\x01", true, "Mandarin G2P dict phrases payload is truncated"},
        {std::string("\x02\x00", 2) + std::string("\xFF\xFE\x00", 3), true,
         "Mandarin G2P dict phrases utf8 is truncated"},
        {std::string("\x01\x00", 2) + "a\x01", true, "Mandarin G2P dict phrases pinyin is truncated"},
        {std::string("\x01\x00", 2) + "a\x01\x03ma", true,
         "Mandarin G2P dict phrases pinyin payload is truncated"},
        {std::string("\x01\x00", 2) + "a\x01\x01\x80", true,
         "Mandarin G2P dict phrases pinyin utf8 is truncated"},
    };
    for (const Case& c : cases) {
        // The two parsers return different map types, so both branches give a size to share one
        // type.
        EXPECT_EQ(dictLoadError([&] {
                      return c.phrases ? MandarinPinyinDict::parsePhrases(c.bytes).size()
                                       : MandarinPinyinDict::parseSingles(c.bytes).size();
                  }),
                  c.expected);
    }
}

TEST(MandarinPinyinDictTests, CountsThePhraseLengthInCharacters) {
    // The constructor takes the phrases first and the singles second, the reverse of load. Without
    // phrases the longest length is 1, not 0.
    EXPECT_EQ(MandarinPinyinDict({}, {}).maxPhraseCharCount(), 1);
    const MandarinPinyinDict dict({{"中华人民", {"zhōng", "huá", "rén", "mín"}}, {"你好", {"nǐ", "hǎo"}}},
                                  {});
    EXPECT_EQ(dict.maxPhraseCharCount(), 4); // 12 bytes
    // A letter with a combining mark is one character.
    EXPECT_EQ(MandarinPinyinDict({{"e\u0301e\u0301", {}}}, {}).maxPhraseCharCount(), 2);
}

TEST(MandarinPinyinDictTests, LoadsBothFilesAndPassesFileErrorsOn) {
    tamsel::testing::TemporaryDirectory directory;
    const auto singlesPath = directory.path() / "pinyin_single.bin";
    const auto phrasesPath = directory.path() / "pinyin_phrases.bin";
    tamsel::testing::writeFile(singlesPath, singleRecord(U'好', {"hǎo", "hào"}));
    tamsel::testing::writeFile(phrasesPath, phraseRecord("你好", {"nǐ", "hǎo"}));

    const MandarinPinyinDict dict = MandarinPinyinDict::load(singlesPath, phrasesPath);
    EXPECT_EQ(dict.singles().at(U'好'), (Readings{"hǎo", "hào"}));
    EXPECT_EQ(dict.phrases().at("你好"), (Readings{"nǐ", "hǎo"}));
    EXPECT_EQ(dict.maxPhraseCharCount(), 2);

    // A bad singles file fails before the phrases file is read, even when that one is missing.
    tamsel::testing::writeFile(singlesPath, "abcd");
    EXPECT_EQ(dictLoadError(
                  [&] { return MandarinPinyinDict::load(singlesPath, directory.path() / "missing.bin"); }),
              "Mandarin G2P dict singles is truncated (pinyin_single.bin)");
    // The singles file is made valid again, so that loading gets as far as the phrases.
    tamsel::testing::writeFile(singlesPath, singleRecord(U'好', {"hǎo"}));
    // Five bytes are the two of the length and three of the six that 你好 takes, so the word itself
    // is cut.
    tamsel::testing::writeFile(phrasesPath, phraseRecord("你好", {"nǐ"}).substr(0, 5));
    EXPECT_EQ(dictLoadError([&] { return MandarinPinyinDict::load(singlesPath, phrasesPath); }),
              "Mandarin G2P dict phrases payload is truncated (pinyin_phrases.bin)");
    EXPECT_THROW(MandarinPinyinDict::load(directory.path() / "missing.bin", phrasesPath),
                 platform::FileError);
    // With valid singles, the error can come from the phrases path alone.
    tamsel::testing::writeFile(singlesPath, singleRecord(U'好', {"hǎo"}));
    EXPECT_THROW(MandarinPinyinDict::load(singlesPath, directory.path()), platform::FileError); // a folder
}

} // namespace
} // namespace sonqua
