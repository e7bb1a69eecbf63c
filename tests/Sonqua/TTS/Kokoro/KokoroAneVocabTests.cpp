/*
 * Checks how the phoneme vocabulary is read from JSON and how it turns text into ids. The loading
 * tests write a small vocab.json into a temporary folder and compare the resulting map or the
 * error; the encoding tests build the vocabulary in memory. Loading skips unusable entries but
 * fails on a malformed file or an id outside 32 bits, while encoding drops unknown scalars and
 * enforces a length limit.
 */
#include "Sonqua/TTS/Kokoro/KokoroAneVocab.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Error.h"
#include "Sonqua/Shared/Speech/KokoroAneError.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

using Ids = std::vector<std::int32_t>;

class KokoroAneVocabTest : public ::testing::Test {
protected:
    std::filesystem::path write(const std::string& json) const {
        tamsel::testing::writeFile(file(), json);
        return file();
    }
    // One fixed path, so a later write() replaces the earlier content and the tests can build
    // expected messages from it.
    std::filesystem::path file() const { return folder_.path() / "vocab.json"; }

    // The KokoroAneError `load` throws for the file's content.
    KokoroAneError loadFailure(const std::string& json) const {
        try {
            KokoroAneVocab::load(write(json));
        } catch (const KokoroAneError& error) {
            return error;
        }
        ADD_FAILURE() << json;
        return KokoroAneError::vocabMissing(file());
    }

    tamsel::testing::TemporaryDirectory folder_;
};

TEST_F(KokoroAneVocabTest, LoadsOneCharacterSymbolsWithIntegralIds) {
    const KokoroAneVocab vocab = KokoroAneVocab::load(
        write(R"({"a": 43, "ə": 83, "ab": 9, "": 7, "b": "44", "c": 4.5, "d": 45.0, "e": null, "ˈ": 156})"));
    EXPECT_EQ(vocab.map(), (KokoroAneVocab::Map{{"a", 43}, {"\u0259", 83}, {"d", 45}, {"\u02C8", 156}}));
    EXPECT_TRUE(KokoroAneVocab::load(write("{}")).map().empty());
}

TEST_F(KokoroAneVocabTest, ABadFileFailsWithTheVocabularysError) {
    try {
        KokoroAneVocab::load(folder_.path() / "absent.json");
        FAIL();
    } catch (const KokoroAneError& error) {
        EXPECT_EQ(error.errorCase(), KokoroAneError::Case::vocabMissing);
        EXPECT_EQ(error.errorDescription(),
                  "KokoroAne vocab.json not found at " + (folder_.path() / "absent.json").string() + ".");
    }
    const KokoroAneError array = loadFailure("[1, 2]");
    EXPECT_EQ(array.errorCase(), KokoroAneError::Case::vocabParseFailed);
    EXPECT_EQ(array.errorDescription(),
              "KokoroAne vocab.json at " + file().string() + " is malformed: expected top-level JSON object");
    // 2147483648 is one above the largest 32-bit signed integer. Unlike a fractional id, it fails
    // the whole load, even though "a" is valid.
    EXPECT_EQ(loadFailure(R"({"a": 1, "b": 2147483648})").errorDescription(),
              "KokoroAne vocab.json at " + file().string() +
                  " is malformed: the id of \"b\" does not fit in 32 bits");
    EXPECT_EQ(loadFailure(R"({"a": -2147483649})").message(), "the id of \"a\" does not fit in 32 bits");
    EXPECT_EQ(loadFailure("{\"a\": ").errorCase(), KokoroAneError::Case::vocabParseFailed);
    // The file from the last loadFailure() has to go before a directory can take its name. The
    // path then exists but can't be read as a file, which gives FileError instead of vocabMissing.
    std::filesystem::remove(file());
    std::filesystem::create_directory(file());
    EXPECT_THROW(KokoroAneVocab::load(file()), platform::FileError);
}

TEST_F(KokoroAneVocabTest, EncodesScalarsBetweenBoundaryIds) {
    const KokoroAneVocab vocab({{"a", 43}, {"\u0259", 83}, {"\u0303", 17}, {"e\u0301", 99}});
    EXPECT_EQ(vocab.encode(""), (Ids{0, 0}));
    EXPECT_EQ(vocab.encode("xyz"), (Ids{0, 0}));
    // "?" has no entry and leaves no gap: 43 follows 83 directly.
    EXPECT_EQ(vocab.encode("a\u0259?a"), (Ids{0, 43, 83, 43, 0}));
    // The lookup is per scalar: a multi-scalar key never matches, a mark of its own does.
    EXPECT_EQ(vocab.encode("e\u0301a\u0303"), (Ids{0, 43, 17, 0}));
    // The length counts scalars, not visible characters or bytes: this is one visible character,
    // two scalars and three UTF-8 bytes.
    EXPECT_EQ(KokoroAneVocab::phonemeLength("e\u0301"), 2u);
}

TEST_F(KokoroAneVocabTest, TheLimitIsFiveHundredTenScalarsCountedBeforeDropping) {
    const KokoroAneVocab vocab({{"a", 43}});
    // 510 scalars plus the two boundary zeros give 512 ids.
    const Ids full = vocab.encode(std::string(510, 'a'));
    EXPECT_EQ(full.size(), 512u);
    EXPECT_EQ(full.front(), 0);
    EXPECT_EQ(full[1], 43);
    EXPECT_EQ(full.back(), 0);
    try {
        // No "x" is in the vocabulary, so dropping first would leave a single id. The 511 scalars
        // are counted beforehand and exceed the limit by one.
        vocab.encode("a" + std::string(510, 'x'));
        FAIL();
    } catch (const KokoroAneError& error) {
        EXPECT_EQ(error.errorCase(), KokoroAneError::Case::phonemeSequenceTooLong);
        EXPECT_EQ(error.count(), 511);
    }
}

} // namespace
} // namespace sonqua
