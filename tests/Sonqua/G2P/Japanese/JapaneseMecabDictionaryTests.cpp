/*
 * Checks how the compiled MeCab files are validated, loaded and read. The validation tests
 * hand-build byte strings with one chosen fault and compare the exact error text, which shows both
 * the rule and the order of the checks. The loading tests write a fixture folder and damage it
 * step by step, and the lookup tests read entries, features and character categories back from
 * files whose content is known. Faults in a file's content surface as KokoroAneError, while a file
 * that cannot be opened gives platform::FileError.
 */
#include "Sonqua/G2P/Japanese/JapaneseMecabDictionary.h"

#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Foundation/Error.h"
#include "Sonqua/Shared/Speech/KokoroAneError.h"
#include "tests/Support/JapaneseDictionaryFixture.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

using testing::JapaneseDictionaryFixture;
using testing::MecabWord;

// The description of the error `check` throws, or "passes".
std::string failureOf(const std::function<void()>& check) {
    // Only KokoroAneError is turned into text. A platform::FileError would leave this function and
    // fail the test.
    try {
        check();
    } catch (const KokoroAneError& error) {
        EXPECT_EQ(error.errorCase(), KokoroAneError::Case::modelNotLoaded);
        return error.description();
    }
    return "passes";
}

// Wraps a message in the fixed wording of the modelNotLoaded description, so that the tests spell
// out just the part that varies.
std::string modelNotLoaded(const std::string& message) {
    return "KokoroAne model '" + message + "' not loaded. Call initialize() first.";
}

// Overwrites four bytes in place, lowest byte first: 102 becomes 66 00 00 00 in hexadecimal. The
// string must already reach offset + 4, because nothing here makes it grow.
void putUInt32(std::string& bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// A header of version 102 with these section sizes and every count 1, and the sections' bytes.
std::string lexiconWithSections(std::uint32_t darts, std::uint32_t tokens, std::uint32_t features) {
    std::string bytes(72, '\0');
    putUInt32(bytes, 4, 102);
    // The three counts must not be zero, or the header would be refused before the section sizes
    // are looked at.
    for (std::size_t offset : {12, 16, 20}) {
        putUInt32(bytes, offset, 1);
    }
    putUInt32(bytes, 24, darts);
    putUInt32(bytes, 28, tokens);
    putUInt32(bytes, 32, features);
    // Widening the first operand makes the whole sum a std::size_t. For sizes 8, 16 and 4 the
    // result is 72 + 28 = 100 bytes.
    return bytes + std::string(std::size_t{darts} + tokens + features, '\0');
}

TEST(JapaneseMecabDictionaryTests, LexiconHeadersFailInCheckOrder) {
    const auto lexiconFailure = [](const std::string& bytes) {
        return failureOf([&] { JapaneseMecabDictionary::validateLexicon(bytes, "sys.dic"); });
    };
    // One byte less than the 72-byte header.
    EXPECT_EQ(lexiconFailure(std::string(71, '\0')), modelNotLoaded("MeCab dictionary sys.dic is truncated"));

    // The version is right and the length matches the header, so the zero counts and sizes are
    // what gets refused.
    std::string zeroCount(72, '\0');
    putUInt32(zeroCount, 4, 102);
    EXPECT_EQ(lexiconFailure(zeroCount), modelNotLoaded("MeCab dictionary sys.dic has an empty section"));
    // A section that is no whole number of records gets the same message as an empty one: 12 bytes
    // do not divide into 8-byte units, nor do the 24 bytes below into 16-byte tokens.
    EXPECT_EQ(lexiconFailure(lexiconWithSections(12, 16, 4)),
              modelNotLoaded("MeCab dictionary sys.dic has an empty section"));
    EXPECT_EQ(lexiconFailure(lexiconWithSections(8, 24, 4)),
              modelNotLoaded("MeCab dictionary sys.dic has an empty section"));

    // The sections are valid here, which leaves the version as the one fault.
    std::string oldVersion = lexiconWithSections(8, 16, 4);
    putUInt32(oldVersion, 4, 101);
    EXPECT_EQ(lexiconFailure(oldVersion),
              modelNotLoaded("MeCab dictionary sys.dic has version 101, expected 102"));

    EXPECT_EQ(lexiconFailure(lexiconWithSections(8, 16, 4)), "passes");
    // The size must match exactly, so a single trailing byte is refused as well.
    EXPECT_EQ(lexiconFailure(lexiconWithSections(8, 16, 4) + "x"),
              modelNotLoaded("MeCab dictionary sys.dic is 101 bytes, header implies 100"));
}

TEST(JapaneseMecabDictionaryTests, SectionSizesThatWrapThirtyTwoBitsDoNotPass) {
    // 72 + (2^32 - 8) + 16 + 20 wraps to the file's 100 bytes in 32 bits.
    std::string bytes = lexiconWithSections(8, 16, 4);
    // 0xFFFFFFF8 is still a multiple of 8, so the section passes as whole units and the test gets
    // as far as the size comparison.
    putUInt32(bytes, 24, 0xFFFFFFF8u);
    putUInt32(bytes, 32, 20);
    EXPECT_EQ(failureOf([&] { JapaneseMecabDictionary::validateLexicon(bytes, "unk.dic"); }),
              modelNotLoaded("MeCab dictionary unk.dic is 100 bytes, header implies 4294967396"));
}

TEST(JapaneseMecabDictionaryTests, CharCategoriesAndMatrixMustHaveTheirExactSizes) {
    const auto charFailure = [](std::uint32_t count, std::size_t size) {
        std::string bytes(size, '\0');
        // A file shorter than four bytes has no room for the count, and writing it would run past
        // the end of the string.
        if (size >= 4) {
            putUInt32(bytes, 0, count);
        }
        return failureOf([&] { JapaneseMecabDictionary::validateCharCategories(bytes); });
    };
    // The size is 4 bytes of count, 32 bytes for each category name and 4 bytes for each of 65535
    // characters: 4 + 11 × 32 + 262140 = 262496.
    EXPECT_EQ(charFailure(11, 262496), "passes");
    EXPECT_EQ(charFailure(11, 262495), modelNotLoaded("MeCab char.bin is 262495 bytes with 11 categories"));
    EXPECT_EQ(charFailure(11, 262497), modelNotLoaded("MeCab char.bin is 262497 bytes with 11 categories"));
    // 262144 is exactly what the formula gives for no categories, so it is the zero count that is
    // refused. The next size, 32 bytes more, would fit one category.
    EXPECT_EQ(charFailure(0, 262144), modelNotLoaded("MeCab char.bin is 262144 bytes with 0 categories"));
    EXPECT_EQ(charFailure(0, 262176), modelNotLoaded("MeCab char.bin is 262176 bytes with 0 categories"));
    EXPECT_EQ(charFailure(0, 3), modelNotLoaded("MeCab char.bin is truncated"));

    const auto matrixFailure = [](const std::string& bytes) {
        return failureOf([&] { JapaneseMecabDictionary::validateConnectionMatrix(bytes); });
    };
    // Two 2-byte context counts and nine 2-byte costs make 4 + 18 = 22 bytes. One byte less or two
    // more must fail.
    EXPECT_EQ(matrixFailure(testing::mecabMatrixBytes(3, 3, {})), "passes");
    EXPECT_EQ(matrixFailure(testing::mecabMatrixBytes(3, 3, {}).substr(0, 21)),
              modelNotLoaded("MeCab matrix.bin is 21 bytes for 3\u00D73 contexts"));
    EXPECT_EQ(matrixFailure(testing::mecabMatrixBytes(3, 3, {}) + "xx"),
              modelNotLoaded("MeCab matrix.bin is 24 bytes for 3\u00D73 contexts"));
    // Four bytes are the right size for 0×3 contexts, so this fails for the zero itself.
    EXPECT_EQ(matrixFailure(testing::mecabMatrixBytes(0, 3, {})),
              modelNotLoaded("MeCab matrix.bin is 4 bytes for 0\u00D73 contexts"));
    EXPECT_EQ(matrixFailure("abc"), modelNotLoaded("MeCab matrix.bin is truncated"));
}

TEST(JapaneseMecabDictionaryTests, AssetsAreCheckedByTheirNames) {
    tamsel::testing::TemporaryDirectory directory;
    JapaneseDictionaryFixture::tiny().write(directory.path());
    for (const std::string name : {"sys.dic", "unk.dic", "char.bin", "matrix.bin", "ja_words.txt"}) {
        EXPECT_EQ(failureOf([&] { JapaneseMecabDictionary::validateAsset(name, directory.path() / name); }),
                  "passes")
            << name;
    }
    // The lexicon check names the file as asked.
    EXPECT_EQ(failureOf([&] {
                  // The name selects the check and appears in the message, while the path only
                  // says which bytes to read. The tiny matrix.bin is shorter than a lexicon
                  // header, hence "truncated".
                  JapaneseMecabDictionary::validateAsset("unk.dic", directory.path() / "matrix.bin");
              }),
              modelNotLoaded("MeCab dictionary unk.dic is truncated"));
    // Opening with trunc and closing at once leaves the file in place with no bytes.
    std::ofstream(directory.path() / "ja_words.txt", std::ios::trunc).close();
    EXPECT_EQ(failureOf([&] {
                  JapaneseMecabDictionary::validateAsset("ja_words.txt", directory.path() / "ja_words.txt");
              }),
              modelNotLoaded("Japanese G2P asset ja_words.txt is empty"));
    EXPECT_THROW(JapaneseMecabDictionary::validateAsset("char.bin", directory.path() / "missing"),
                 platform::FileError);
}

TEST(JapaneseMecabDictionaryTests, LoadingStopsAtTheFirstBadFile) {
    tamsel::testing::TemporaryDirectory directory;
    JapaneseDictionaryFixture fixture = JapaneseDictionaryFixture::tiny();
    fixture.write(directory.path());
    EXPECT_NO_THROW(JapaneseMecabDictionary{directory.path()});

    std::filesystem::remove(directory.path() / "matrix.bin");
    EXPECT_THROW(JapaneseMecabDictionary{directory.path()}, platform::FileError);

    // The lexicons count 2×2 contexts, the matrix 3×3.
    std::ofstream(directory.path() / "sys.dic", std::ios::binary | std::ios::trunc)
        << testing::mecabLexiconBytes(fixture.words, 2, 2);
    std::ofstream(directory.path() / "matrix.bin", std::ios::binary) << testing::mecabMatrixBytes(3, 3, {});
    EXPECT_EQ(failureOf([&] { JapaneseMecabDictionary{directory.path()}; }),
              modelNotLoaded("MeCab dictionary contexts 2\u00D72 do not match matrix.bin 3\u00D73"));

    // The context mismatch from the step above is still in the folder. That char.bin is reported
    // instead shows that it is checked before the contexts are compared.
    std::ofstream(directory.path() / "char.bin", std::ios::binary | std::ios::trunc) << "ab";
    EXPECT_EQ(failureOf([&] { JapaneseMecabDictionary{directory.path()}; }),
              modelNotLoaded("MeCab char.bin is truncated"));
}

TEST(JapaneseMecabDictionaryTests, CharInfoUnpacksTheEntryAndReadsZerosForScalarsPastTheTable) {
    tamsel::testing::TemporaryDirectory directory;
    JapaneseDictionaryFixture fixture = JapaneseDictionaryFixture::tiny();
    // Entry 0 gets a category of its own so that a scalar read through it can be told from one
    // that falls back to DEFAULT.
    fixture.ranges.push_back({U'\0', U'\0', JapaneseDictionaryFixture::katakana});
    fixture.category(JapaneseDictionaryFixture::katakana).length = 2;
    fixture.write(directory.path());
    const JapaneseMecabDictionary dictionary(directory.path());

    // Bit 7 of the category mask and default type 7 both mean KATAKANA, the name at index 7. The 2
    // is the length set above.
    const JapaneseMecabDictionary::CharInfo katakana{1u << 7, 7, 2, true, true};
    EXPECT_EQ(dictionary.charInfo(U'ア'), katakana);
    EXPECT_EQ(dictionary.charInfo(U'\0'), katakana);
    // The table has 65535 entries, so U+FFFE is the last scalar with its own. U+FFFF and
    // everything above it read the entry of U+0000.
    EXPECT_EQ(dictionary.charInfo(U'\uFFFF'), katakana);
    EXPECT_EQ(dictionary.charInfo(U'\U0001F600'), katakana);
    EXPECT_EQ(dictionary.charInfo(U'a'), (JapaneseMecabDictionary::CharInfo{1u << 5, 5, 0, true, false}));
    EXPECT_EQ(dictionary.charInfo(U'\uFFFE'), (JapaneseMecabDictionary::CharInfo{1, 0, 1, false, false}));
    EXPECT_EQ(dictionary.categoryNames().size(), 8u);
    EXPECT_EQ(dictionary.categoryNames()[7], "KATAKANA");
}

TEST(JapaneseMecabDictionaryTests, LookupsDecodeKeysTokensAndFeatures) {
    tamsel::testing::TemporaryDirectory directory;
    JapaneseDictionaryFixture fixture;
    fixture.words = {{"a", 1, 2, -5, "A,*,B"}, {"ab", 2, 1, 7, "ABC"}, {"ab", 1, 1, 3, "X,Y,Z,W"}};
    const std::string path = (directory.path() / "sys.dic").string();
    // The unnamed stream is destroyed at the end of this statement, so the bytes are written out
    // before the lexicon opens the file.
    std::ofstream(path, std::ios::binary) << testing::mecabLexiconBytes(fixture.words, 3, 3);
    const JapaneseMecabLexicon lexicon(path);

    using Entry = JapaneseMecabLexicon::Entry;
    // The search starts at byte 1, behind the x, and returns every key that begins there: one
    // entry for "a" and two for "ab".
    const std::vector<Entry> both = lexicon.entries("xabc", 1);
    ASSERT_EQ(both.size(), 3u);
    // The offset is compared with itself because its value depends on the file's layout. The
    // feature reads below prove that it points to the right text.
    EXPECT_EQ(both[0], (Entry{1, 1, 2, -5, both[0].featureOffset}));
    EXPECT_EQ(both[1], (Entry{2, 2, 1, 7, both[1].featureOffset}));
    EXPECT_EQ(both[2], (Entry{2, 1, 1, 3, both[2].featureOffset}));
    EXPECT_EQ(lexicon.entriesForExactKey("ab").size(), 2u);
    // "abc" has the keys "a" and "ab" as prefixes, but an exact lookup must not settle for them.
    EXPECT_TRUE(lexicon.entriesForExactKey("abc").empty());
    EXPECT_TRUE(lexicon.entries("b", 0).empty());

    using Feature = JapaneseMecabLexicon::Feature;
    // Three columns are kept. A "*" or an absent column reads as empty, and a fourth one, such as
    // the W below, is dropped.
    EXPECT_EQ(lexicon.feature(both[0].featureOffset), (Feature{"A", "", "B"}));
    EXPECT_EQ(lexicon.feature(both[1].featureOffset), (Feature{"ABC", "", ""}));
    EXPECT_EQ(lexicon.feature(both[2].featureOffset), (Feature{"X", "Y", "Z"}));
    // An offset at the very end of the feature section gives an empty feature instead of a read
    // past it.
    EXPECT_EQ(lexicon.feature(static_cast<std::int64_t>(lexicon.featuresLength())), Feature{});

    // Record and unit indices are checked by the lexicon itself.
    EXPECT_FALSE(lexicon.token(lexicon.tokenCount()));
    EXPECT_FALSE(lexicon.unit(lexicon.unitCount()));
}

TEST(JapaneseMecabDictionaryTests, AKeyRunningOffTheArrayKeepsTheMatchesSoFar) {
    tamsel::testing::TemporaryDirectory directory;
    const std::string path = (directory.path() / "sys.dic").string();
    // The array ends right after the units "a" needs; 0xFF after it points past the end.
    std::ofstream(path, std::ios::binary) << testing::mecabLexiconBytes({{"a", 0, 0, 0, "A"}}, 1, 1);
    const JapaneseMecabLexicon lexicon(path);
    // The walk matches "a", then the byte 0xFF leads outside the array. That ends the search
    // without discarding the match of length 1.
    const std::vector<JapaneseMecabLexicon::Match> matches = lexicon.commonPrefixSearch("a\xFF\xFF", 0);
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].length, 1u);
    EXPECT_EQ(lexicon.entries("a\xFF", 0).size(), 1u);
}

} // namespace
} // namespace sonqua
