/*
 * Checks how a voice pack is built from floats, JSON or a raw file, and how a style row is cut
 * from it. The tests share one counting table: countingStorage() gives its floats, countingJSON()
 * the same values as text, and range() the stretch expected of a slice. Since a value tells its
 * own index, comparing whole vectors also catches rows that are shifted or swapped. Rejected input
 * goes through failure(), which checks the error case and hands the description back, so the tests
 * pin the exact wording as well.
 */
#include "Sonqua/TTS/Kokoro/KokoroAneVoicePack.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Sonqua/Shared/Speech/KokoroAneError.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

constexpr int rowCount = 510;
constexpr int columnCount = 256;
// The product 510 * 256, written out because the expected messages spell the same number.
constexpr std::size_t elementCount = 130560;

// Value i of the table is i / 4, so every value says where it sits and survives float rounding.
std::vector<float> countingStorage() {
    std::vector<float> storage(elementCount);
    for (std::size_t i = 0; i < storage.size(); ++i) {
        storage[i] = static_cast<float>(i) / 4.0f;
    }
    return storage;
}

// The JSON form of rows 1 to `lastRow` of the counting table, row `shortRow` given 255 numbers.
std::string countingJSON(int lastRow, int shortRow = 0) {
    // A key that is no row number comes first. It shows that the loader passes over such keys, and
    // it lets the loop put a comma before each row, the first included.
    std::string json = "{\"name\": \"ignored\"";
    for (int row = 1; row <= lastRow; ++row) {
        json += ", \"" + std::to_string(row) + "\": [";
        // Rows count from 1, so the default shortRow of 0 matches none and leaves each row whole.
        const int columns = row == shortRow ? columnCount - 1 : columnCount;
        for (int column = 0; column < columns; ++column) {
            const float value = static_cast<float>((row - 1) * columnCount + column) / 4.0f;
            // std::to_string prints six decimals and a quarter needs two at most, so the text
            // parses back to exactly the float that countingStorage() holds.
            json += (column == 0 ? "" : ",") + std::to_string(value);
        }
        json += "]";
    }
    return json + "}";
}

// Both ends are inclusive, hence the last + 1 below: range(256, 383) gives 128 values.
std::vector<float> range(std::size_t first, std::size_t last) {
    const std::vector<float> storage = countingStorage();
    return {storage.begin() + static_cast<std::ptrdiff_t>(first),
            storage.begin() + static_cast<std::ptrdiff_t>(last + 1)};
}

// Catches KokoroAneError alone. An exception of another type leaves the helper and fails the test
// by itself.
template <typename Load> std::string failure(Load load) {
    try {
        load();
    } catch (const KokoroAneError& error) {
        EXPECT_EQ(error.errorCase(), KokoroAneError::Case::invalidVoicePack);
        return error.errorDescription();
    }
    // Reached only when load() returned. The empty string that follows then fails the caller's
    // comparison too.
    ADD_FAILURE() << "the load succeeded";
    return {};
}

TEST(KokoroAneVoicePackTest, TheTableMustHoldEveryRow) {
    EXPECT_EQ(KokoroAneVoicePack(countingStorage()).storage(), countingStorage());
    EXPECT_EQ(failure([] { KokoroAneVoicePack(std::vector<float>(elementCount + 1)); }),
              "KokoroAne voice pack is invalid: expected 130560 fp32 elements, got 130561");
    EXPECT_EQ(failure([] { KokoroAneVoicePack(std::vector<float>{}); }),
              "KokoroAne voice pack is invalid: expected 130560 fp32 elements, got 0");
}

TEST(KokoroAneVoicePackTest, JSONFormNamesTheFirstBadRow) {
    // A row that is absent, one that is a number short and one that is no array share one message,
    // which names the row by its key, counted from 1.
    const struct {
        std::string json;
        std::string description;
    } cases[] = {
        {countingJSON(509),
         "KokoroAne voice pack is invalid: JSON voice pack row 510 missing or not 256 numbers"},
        {countingJSON(rowCount, 3),
         "KokoroAne voice pack is invalid: JSON voice pack row 3 missing or not 256 numbers"},
        {"{}", "KokoroAne voice pack is invalid: JSON voice pack row 1 missing or not 256 numbers"},
        {"{\"1\": \"x\"}",
         "KokoroAne voice pack is invalid: JSON voice pack row 1 missing or not 256 numbers"},
        {"[[1, 2]]", "KokoroAne voice pack is invalid: JSON voice pack is not an object"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(failure([&] { KokoroAneVoicePack::loadFromJSON(testCase.json); }), testCase.description);
    }
    // Two bad rows: 3 is a number short and 7 starts with a string. The error has to name row 3,
    // the lower. The quote before the 7 in the search text keeps it from matching row 17, and 6 is
    // the length of that text.
    std::string wrongLater = countingJSON(rowCount, 3);
    wrongLater.replace(wrongLater.find("\"7\": ["), 6, "\"7\": [\"a\",");
    EXPECT_EQ(failure([&] { KokoroAneVoicePack::loadFromJSON(wrongLater); }),
              "KokoroAne voice pack is invalid: JSON voice pack row 3 missing or not 256 numbers");
    // Malformed JSON fails with the parser's own error.
    EXPECT_THROW(KokoroAneVoicePack::loadFromJSON("{\"1\": [1,"), nlohmann::json::parse_error);
}

TEST(KokoroAneVoicePackTest, JSONRoundTripsThroughTheRawFile) {
    tamsel::testing::TemporaryDirectory folder;
    const KokoroAneVoicePack fromJSON = KokoroAneVoicePack::loadFromJSON(countingJSON(rowCount));
    EXPECT_EQ(fromJSON.storage(), countingStorage());
    const std::string raw = fromJSON.binaryData();
    // Four bytes for each of the 130560 floats. The assertion stops the test here, before bytes
    // are picked out of a string of the wrong size.
    ASSERT_EQ(raw.size(), 522240u);
    // Little-endian whatever the host: value 1 (0.25f, 0x3E800000) sits at bytes 4 to 7.
    EXPECT_EQ(raw.substr(4, 4), std::string("\x00\x00\x80\x3E", 4));
    tamsel::testing::writeFile(folder.path() / "af_heart.bin", raw);
    EXPECT_EQ(KokoroAneVoicePack::load(folder.path() / "af_heart.bin").storage(), countingStorage());
}

TEST(KokoroAneVoicePackTest, RawFileMustHoldExactlyTheTable) {
    tamsel::testing::TemporaryDirectory folder;
    const std::filesystem::path file = folder.path() / "voice.bin";
    const std::string raw = KokoroAneVoicePack(countingStorage()).binaryData();
    // Each fault names the file.
    const std::string named = " (" + file.string() + ")";
    // 522241 bytes are neither whole floats nor the right count. The message speaks of the size,
    // so the byte check has to come before the element count.
    tamsel::testing::writeFile(file, raw + "x");
    EXPECT_EQ(failure([&] { KokoroAneVoicePack::load(file); }),
              "KokoroAne voice pack is invalid: file size 522241 is not a multiple of sizeof(Float)=4" +
                  named);
    // Four bytes less is a whole number of floats again, 522236 / 4 = 130559, so this file gets
    // past the first check and fails on the count.
    tamsel::testing::writeFile(file, raw.substr(0, raw.size() - 4));
    EXPECT_EQ(failure([&] { KokoroAneVoicePack::load(file); }),
              "KokoroAne voice pack is invalid: expected 130560 fp32 elements, got 130559" + named);
    // A whole number of rows, but fewer than the 510 the longest phoneme strings need.
    tamsel::testing::writeFile(file, raw.substr(0, 509 * 256 * 4));
    EXPECT_EQ(failure([&] { KokoroAneVoicePack::load(file); }),
              "KokoroAne voice pack is invalid: expected 130560 fp32 elements, got 130304" + named);
    // Twice the table is refused as well: a longer file is not cut down to its first 510 rows.
    tamsel::testing::writeFile(file, raw + raw);
    EXPECT_EQ(failure([&] { KokoroAneVoicePack::load(file); }),
              "KokoroAne voice pack is invalid: expected 130560 fp32 elements, got 261120" + named);

    const std::filesystem::path absent = folder.path() / "absent.bin";
    try {
        KokoroAneVoicePack::load(absent);
        // FAIL() returns from the test and throws nothing, so the catch below sees only what
        // load() threw.
        FAIL();
    } catch (const KokoroAneError& error) {
        // An absent file has a case of its own, apart from invalidVoicePack, and carries the path
        // for the caller.
        EXPECT_EQ(error.errorCase(), KokoroAneError::Case::voicePackMissing);
        EXPECT_EQ(error.errorDescription(), "KokoroAne voice pack not found at " + absent.string() + ".");
        EXPECT_EQ(error.file(), absent);
    }
}

TEST(KokoroAneVoicePackTest, SliceTakesTheRowOfThePhonemeCountWithinTheTable) {
    const KokoroAneVoicePack pack(countingStorage());
    // The row is the count held within 1 to 510, less one: 2 gives row 1, 511 is held to 510 and
    // gives row 509, and -3 is raised to 1 and gives row 0.
    const struct {
        std::int64_t phonemes;
        std::size_t row;
    } cases[] = {{-3, 0}, {0, 0}, {1, 0}, {2, 1}, {509, 508}, {510, 509}, {511, 509}, {1'000'000, 509}};
    for (const auto& testCase : cases) {
        const std::size_t start = testCase.row * columnCount;
        const KokoroAneVoicePack::Slice slice = pack.slice(testCase.phonemes);
        // The first 128 columns are the timbre and the last 128 the style. Swapped halves would
        // have the right lengths, so only the values can tell them apart.
        EXPECT_EQ(slice.styleTimbre, range(start, start + 127)) << testCase.phonemes;
        EXPECT_EQ(slice.styleS, range(start + 128, start + 255)) << testCase.phonemes;
    }
    // The same rule in plain numbers, free of the loop's own arithmetic: row 1 starts at 256 and
    // its second half at 256 + 128 = 384.
    EXPECT_EQ(pack.slice(2).styleS, range(384, 511));
    EXPECT_EQ(pack.slice(2).styleTimbre, range(256, 383));
}

} // namespace
} // namespace sonqua
