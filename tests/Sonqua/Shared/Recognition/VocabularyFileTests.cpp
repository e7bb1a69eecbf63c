/*
 * Checks how vocabulary JSON becomes a map from token id to text, first through the parser alone
 * and then through the loader that reads a file. The parser has two ways to refuse: nullopt for
 * well-formed JSON of the wrong shape, and an exception for broken JSON. The loader turns both,
 * and read failures, into AsrModelsError and logs the details, so the fixture compares error texts
 * and log lines.
 */
#include "Sonqua/Shared/Recognition/VocabularyFile.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/Error.h"
#include "Sonqua/ASR/Models/AsrModelsLoader.h"
#include "Sonqua/Shared/Recognition/AsrModelsError.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::RecognizerLog;
using tamsel::testing::TemporaryDirectory;

TEST(VocabularyFileTest, ArraysAndObjectsOfStringsBecomeTokenMaps) {
    struct Case {
        const char* json;
        std::optional<Vocabulary> expected;
    };
    // An array takes its ids from the positions, an object from its keys. Keys must be whole
    // decimal integers: "+2", "007" and "-0" give 2, 7 and 0, while "1e3" and " 4" are skipped. A
    // bad key costs one entry, but a value that is not a string refuses the whole input. The key
    // of twenty nines exceeds 64 bits and must be dropped, not wrapped into range.
    const std::vector<Case> cases{
        {R"(["a", "b"])", Vocabulary{{0, "a"}, {1, "b"}}},
        {R"({"0": "a", "x": "b", "+2": "c", "": "d"})", Vocabulary{{0, "a"}, {2, "c"}}},
        {R"({"007": "a", "-0": "b"})", Vocabulary{{7, "a"}, {0, "b"}}},
        {R"({"+": "a", "1.5": "b", "1e3": "c", " 4": "d"})", Vocabulary{}},
        // Ids beyond what any model emits, and negative ones, are left out.
        {R"({"-3": "a", "1048576": "b", "99999999999999999999": "c", "1048575": "d"})",
         Vocabulary{{1048575, "d"}}},
        {R"(["\u2581the", ""])", Vocabulary{{0, "\u2581the"}, {1, ""}}},
        {R"(["a", 1])", std::nullopt},
        {R"({"0": "a", "1": null})", std::nullopt},
        {R"(["a", ["b"]])", std::nullopt},
        {R"({"0": {"deep": "x"}})", std::nullopt},
        {R"(42)", std::nullopt},
        {R"("text")", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VocabularyFile::parse(c.json), c.expected) << c.json;
    EXPECT_THROW(VocabularyFile::parse("[\"a\""), nlohmann::json::exception);
}

TEST(VocabularyFileTest, DeeplyNestedInputStopsAtTheFirstNestedValue) {
    // The second bracket is already an element that is not a string, so the answer is nullopt
    // whatever the depth.
    const std::string nested = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(VocabularyFile::parse(nested), std::nullopt);
}

TEST(VocabularyFileTest, AnArrayLongerThanAnyVocabularyIsRefused) {
    std::string json = "[";
    // The loop writes maxTokenId + 2 elements, so the last one has index maxTokenId + 1, one past
    // the limit. Unlike an object key that is too large, this refuses the whole input.
    for (std::int64_t i = 0; i <= VocabularyFile::maxTokenId + 1; ++i)
        json += i == 0 ? "\"\"" : ",\"\"";
    json += "]";
    EXPECT_EQ(VocabularyFile::parse(json), std::nullopt);
}

class ParseVocabularyTest : public ::testing::Test {
protected:
    fs::path write(const std::string& name, const std::string& text) {
        const fs::path file = directory_.path() / name;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned.
        std::ofstream(file) << text;
        return file;
    }
    // Returns the loader's error text, or "no error" on success. Another exception type is not
    // caught and fails the test.
    static std::string failure(const fs::path& file) {
        try {
            AsrModelsLoader::parseVocabulary(file);
        } catch (const AsrModelsError& error) {
            return error.what();
        }
        return "no error";
    }
    TemporaryDirectory directory_;
    RecognizerLog log_{"AsrModels"};
};

TEST_F(ParseVocabularyTest, TheThreeFailures) {
    const fs::path missing = directory_.path() / "parakeet_vocab.json";
    EXPECT_EQ(failure(missing), "ASR model 'parakeet_vocab.json' not found at: " + missing.string());
    EXPECT_EQ(log_.messages().back(), "Vocabulary file not found at " + missing.string() +
                                          ". Please ensure the vocab file is downloaded with the models.");
    EXPECT_EQ(failure(write("shape.json", R"(["a", 2])")),
              "Failed to load ASR models: Vocabulary file has unexpected format");
    const fs::path broken = write("broken.json", "{ not json");
    EXPECT_EQ(failure(broken), "Failed to load ASR models: Vocabulary parsing failed");
    // Only the start is compared, because the parser's own text follows the colon.
    EXPECT_TRUE(log_.messages().back().starts_with("Failed to load or parse vocabulary file at " +
                                                   broken.string() + ": "));
}

TEST_F(ParseVocabularyTest, AFileLargerThanAnyVocabularyIsNotRead) {
    const fs::path large = directory_.path() / "large.json";
    {
        std::ofstream out(large);
        // Four bytes of brackets and quotes put the file just over maxFileBytes. The JSON is well
        // formed, so size is the sole reason to refuse it, and the inner block closes the stream
        // before the read.
        out << "[\"" << std::string(VocabularyFile::maxFileBytes, 'a') << "\"]";
    }
    EXPECT_EQ(failure(large), "Failed to load ASR models: Vocabulary parsing failed");
    EXPECT_THROW(VocabularyFile::read(large), platform::FileError);
}

TEST_F(ParseVocabularyTest, ASuccessLogsTheTokenCount) {
    const fs::path file = write("v.json", R"({"1": "a", "2": "b"})");
    EXPECT_EQ(AsrModelsLoader::parseVocabulary(file), (Vocabulary{{1, "a"}, {2, "b"}}));
    EXPECT_EQ(log_.messages().back(), "Loaded vocabulary with 2 tokens from " + file.string());
}

} // namespace
} // namespace sonqua
