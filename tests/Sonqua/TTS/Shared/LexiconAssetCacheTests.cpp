/*
 * A cache loads a lexicon file from a folder, drops tokens outside an allowed set and keeps the
 * result in memory. The tests follow it through loading, reuse and failure, changing or deleting
 * the file between calls to see whether it is read again. What a failure does to an already loaded
 * cache depends on its kind: some leave the old contents, a corrupt file empties them. Log
 * settings are shared by the whole process, so the fixture saves and restores them around each
 * test.
 */
#include "Sonqua/TTS/Shared/LexiconAssetCache.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Log/LogStore.h"
#include "Platform/Testing/LogCapture.h"
#include "Sonqua/TTS/Shared/TTSError.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

using Tokens = std::vector<std::string>;

// GoogleTest builds a new fixture object for each test, so folder and log settings are set up anew
// every time.
class LexiconAssetCacheTest : public ::testing::Test {
protected:
    // Members are initialised before this body runs, so savedLog_ already holds the earlier
    // settings when they are replaced. The level goes down to debug so that the load message is
    // not filtered out, and file output is turned off.
    LexiconAssetCacheTest() {
        auto configuration = savedLog_;
        configuration.minimumType = platform::LogType::debug;
        configuration.writesFile = false;
        platform::LogStore::shared().setConfiguration(configuration);
    }
    ~LexiconAssetCacheTest() override { platform::LogStore::shared().setConfiguration(savedLog_); }

    // The name must be the one the cache looks for in the folder it is given, because ensureLoaded
    // receives only the folder.
    std::filesystem::path file() const { return folder_.path() / "us_lexicon_cache.json"; }
    void writeLexicon(const std::string& json) const { tamsel::testing::writeFile(file(), json); }

    // The description of the TTSError `load` throws; empty when it throws none.
    std::string failureOf(LexiconAssetCache& cache, const std::set<std::string>& allowed = {"a", "b"}) const {
        try {
            // Only TTSError is turned into text; an exception of another type leaves the helper
            // and fails the test.
            cache.ensureLoaded(folder_.path(), allowed);
        } catch (const TTSError& error) {
            EXPECT_EQ(error.errorCase(), TTSError::Case::processingFailed);
            return error.what();
        }
        return {};
    }

    const platform::LogStore::Configuration savedLog_ = platform::LogStore::shared().configuration();
    tamsel::testing::TemporaryDirectory folder_;
};

TEST_F(LexiconAssetCacheTest, KeepsEveryWordWithOnlyItsAllowedTokens) {
    // With "a" and "b" allowed, "ab" loses its "x" and keeps the order of the rest, while "xx"
    // loses both tokens yet stays as a word with an empty list. The member "extra" is ignored.
    writeLexicon(R"({"lower": {"ab": ["a", "x", "b"], "xx": ["x", "y"]},
                     "caseSensitive": {"Ab": ["b", "a"]}, "extra": 1})");
    // Created before the load so that the message logged during it is captured.
    platform::LogCapture capture;
    LexiconAssetCache cache;
    EXPECT_FALSE(cache.isLoaded());
    cache.ensureLoaded(folder_.path(), {"a", "b"});

    EXPECT_TRUE(cache.isLoaded());
    const LexiconAssetCache::Lexicons lexicons = cache.lexicons();
    EXPECT_EQ(lexicons.word, (LexiconAssetCache::Lexicon{{"ab", {"a", "b"}}, {"xx", {}}}));
    EXPECT_EQ(lexicons.caseSensitive, (LexiconAssetCache::Lexicon{{"Ab", {"b", "a"}}}));
    std::vector<std::string> loaded;
    for (const platform::LogEntry& entry : capture.entries()) {
        // Entries from other categories are skipped, so unrelated logging cannot upset the exact
        // comparison below.
        if (entry.category == "LexiconAssetCache") {
            loaded.push_back(entry.message);
        }
    }
    // The count covers the "lower" map alone: two words there, with the case-sensitive "Ab" not
    // included.
    EXPECT_EQ(loaded, std::vector<std::string>{"Loaded lexicon cache: 2 entries"});
}

TEST_F(LexiconAssetCacheTest, ALoadedCacheWithCaseSensitiveWordsNeverReadsTheFileAgain) {
    writeLexicon(R"({"lower": {"ab": ["a"]}, "caseSensitive": {"Ab": ["a"]}})");
    LexiconAssetCache cache;
    cache.ensureLoaded(folder_.path(), {"a"});
    // With the file gone, another read would throw the missing-file error, so a quiet second call
    // proves that memory was used.
    std::filesystem::remove(file());

    EXPECT_NO_THROW(cache.ensureLoaded(folder_.path(), {"a"}));
    EXPECT_EQ(cache.lexicons().word.at("ab"), Tokens{"a"});
}

TEST_F(LexiconAssetCacheTest, EachFailureSaysWhyAndLeavesTheCacheAsItsCaseSays) {
    LexiconAssetCache cache;
    EXPECT_EQ(failureOf(cache), "Processing failed: Missing lexicon cache (expected us_lexicon_cache.json)");
    EXPECT_FALSE(cache.isLoaded());

    // Without case-sensitive words the file is read on every call, so later failures reach a loaded cache.
    writeLexicon(R"({"lower": {"ab": ["a"]}, "caseSensitive": {}})");
    EXPECT_EQ(failureOf(cache), "");
    ASSERT_TRUE(cache.isLoaded());

    // An empty "lower" map is refused even though a case-sensitive word is present. The earlier
    // contents survive, hence the single word still counted below.
    writeLexicon(R"({"lower": {}, "caseSensitive": {"Ab": ["a"]}})");
    EXPECT_EQ(failureOf(cache),
              "Processing failed: us_lexicon_cache.json had no entries within the allowed token set");
    EXPECT_TRUE(cache.isLoaded());
    EXPECT_EQ(cache.lexicons().word.size(), 1u);

    // A missing file also leaves the loaded contents in place.
    std::filesystem::remove(file());
    EXPECT_EQ(failureOf(cache), "Processing failed: Missing lexicon cache (expected us_lexicon_cache.json)");
    EXPECT_TRUE(cache.isLoaded());

    // JSON cut off in the middle is the case that clears the cache: both maps end up empty and
    // isLoaded turns false.
    writeLexicon("{\"lower\": ");
    const std::string corrupt = failureOf(cache);
    // Only the start is compared, since what follows is the detail of the parse failure.
    EXPECT_EQ(corrupt.rfind("Processing failed: Failed to load lexicon cache: " + file().string() + ": ", 0),
              0u)
        << corrupt;
    EXPECT_FALSE(cache.isLoaded());
    EXPECT_TRUE(cache.lexicons().word.empty());
    EXPECT_TRUE(cache.lexicons().caseSensitive.empty());
}

TEST_F(LexiconAssetCacheTest, AFileOfTheWrongShapeNamesTheFileAndWhatIsWrong) {
    // Both members are required here, even when one would be empty. A single token that is not a
    // string rejects the whole file; it is not skipped.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"([1, 2])", "expected a JSON object"},
        {R"({"lower": {"ab": ["a"]}})", "the member \"caseSensitive\" is missing"},
        {R"({"lower": [], "caseSensitive": {}})", "the member \"lower\" is not an object"},
        {R"({"lower": {"ab": "a"}, "caseSensitive": {}})", "the entry \"ab\" of \"lower\" is not an array"},
        {R"({"lower": {"ab": ["a", 3]}, "caseSensitive": {}})",
         "the entry \"ab\" of \"lower\" holds a token that is not a string"},
    };
    for (const auto& [json, reason] : cases) {
        writeLexicon(json);
        // A fresh cache for each case keeps one failure from influencing the next.
        LexiconAssetCache cache;
        EXPECT_EQ(failureOf(cache),
                  "Processing failed: Failed to load lexicon cache: " + file().string() + ": " + reason)
            << json;
    }
    std::filesystem::remove(file());
    // A directory under the file's name does exist, so the failure comes from reading and not from
    // the missing-file check.
    std::filesystem::create_directory(file());
    LexiconAssetCache cache;
    const std::string unreadable = failureOf(cache);
    EXPECT_EQ(unreadable.rfind(
                  "Processing failed: Failed to load lexicon cache: cannot read " + file().string(), 0),
              0u)
        << unreadable;
}

TEST_F(LexiconAssetCacheTest, AnEmptyAllowedSetEmptiesEveryListButKeepsTheWords) {
    writeLexicon(R"({"lower": {"ab": ["a"], "cd": ["b"]}, "caseSensitive": {"Ab": ["a"]}})");
    LexiconAssetCache cache;
    // An empty set means that no token is allowed, not that filtering is off. The load still
    // succeeds because words are what count as entries, even when their lists are empty.
    cache.ensureLoaded(folder_.path(), {});
    EXPECT_EQ(cache.lexicons().word, (LexiconAssetCache::Lexicon{{"ab", {}}, {"cd", {}}}));
    EXPECT_EQ(cache.lexicons().caseSensitive, (LexiconAssetCache::Lexicon{{"Ab", {}}}));
}

} // namespace
} // namespace sonqua
