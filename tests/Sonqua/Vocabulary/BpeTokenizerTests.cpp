/*
 * Checks that BpeTokenizer reads a tokenizer.json, turns text into ids with it, and refuses files
 * it cannot use. Most tests start from the JSON of sampleTokenizerJSON, change it where needed,
 * write it to the fixture's directory and load that directory. Encoding is checked from the
 * outside, through the ids, which show the lower-casing, the composition, the order of merges and
 * the lookup of pieces.
 */
#include "Sonqua/Vocabulary/BpeTokenizer.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Sonqua/Vocabulary/SampleTokenizer.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

using nlohmann::json;
using tamsel::testing::sampleTokenizerJSON;
using tamsel::testing::writeTokenizer;

class BpeTokenizerTest : public ::testing::Test {
protected:
    std::shared_ptr<BpeTokenizer> load(const json& tokenizer) {
        writeTokenizer(directory_.path(), tokenizer);
        return BpeTokenizer::load(directory_.path());
    }

    // Gives the description of the error, or "loaded" when there is none, so that a case that
    // loads by mistake fails with a readable difference. Only BpeTokenizer::Error is caught; a
    // JSON syntax error would pass through to the test.
    std::string loadError(const json& tokenizer) {
        try {
            load(tokenizer);
        } catch (const BpeTokenizer::Error& error) {
            return error.description();
        }
        return "loaded";
    }

    tamsel::testing::TemporaryDirectory directory_;
};

TEST_F(BpeTokenizerTest, ReadsVocabMergesAndAddedTokens) {
    const auto tokenizer = load(sampleTokenizerJSON());
    EXPECT_EQ(tokenizer->vocab().size(), 15u);
    EXPECT_EQ(tokenizer->vocab().at("▁hello"), 10);
    // "lonely" has no space and "z " no right side: both are passed over.
    ASSERT_EQ(tokenizer->merges().size(), 9u);
    EXPECT_EQ(tokenizer->merges().front(), std::make_pair(std::string("▁"), std::string("h")));
    // The right side is everything after the first space.
    EXPECT_EQ(tokenizer->merges().back(), std::make_pair(std::string("a"), std::string("b c")));
    // Entries without a string content and an integer id are skipped.
    EXPECT_EQ(tokenizer->addedTokens(), (std::unordered_map<std::string, int>{{"<pad>", 20}}));
}

TEST_F(BpeTokenizerTest, MergesByRankAndLooksPiecesUp) {
    const auto tokenizer = load(sampleTokenizerJSON());
    const auto withBoundary = [&](std::string_view text) { return tokenizer->encode(text, true, true); };
    const auto withoutBoundary = [&](std::string_view text) { return tokenizer->encode(text, false, false); };

    EXPECT_EQ(withBoundary("hello"), std::vector<int>{10});
    EXPECT_EQ(withoutBoundary("hello"), (std::vector<int>{2, 7, 8}));
    // A space is a word boundary inside the text.
    EXPECT_EQ(withBoundary("hello hello"), (std::vector<int>{10, 10}));
    // The flags affect only the start of the text: the first word stays in the pieces 2, 7, 8,
    // while the second follows a space and so becomes "▁hello", 10.
    EXPECT_EQ(withoutBoundary("hello hello"), (std::vector<int>{2, 7, 8, 10}));
    // "f i" outranks "▁ f".
    EXPECT_EQ(withBoundary("fi"), (std::vector<int>{1, 13}));
    // Lower-cased, then compatibility-composed: a ligature and full-width capitals.
    EXPECT_EQ(withBoundary("\uFB01"), withBoundary("fi"));
    EXPECT_EQ(withBoundary("ＨＥＬＬＯ"), withBoundary("hello"));
    EXPECT_EQ(withBoundary("HeLLo"), withBoundary("hello"));
    // Pieces in neither table take "<unk>": an emoji, and "▁q", which a rule makes but no table has.
    EXPECT_EQ(withoutBoundary("\U0001F600"), std::vector<int>{15});
    EXPECT_EQ(withBoundary("q"), std::vector<int>{15});
    EXPECT_EQ(withoutBoundary(""), std::vector<int>{});
    // An empty text with a boundary is the bare "▁", id 1. The same id leads the result for "fi",
    // where "f" is merged with "i" and leaves "▁" alone.
    EXPECT_EQ(withBoundary(""), std::vector<int>{1});
}

TEST_F(BpeTokenizerTest, AddedTokensComeBeforeTheVocabulary) {
    json tokenizer = sampleTokenizerJSON();
    // The sample's vocabulary has 2 for "h" and 15 for "<unk>". The ids 30 and 99 can therefore
    // only come from the added tokens.
    tokenizer["added_tokens"] =
        json::array({{{"id", 30}, {"content", "h"}}, {{"id", 99}, {"content", "<unk>"}}});
    const auto withAdded = load(tokenizer);
    EXPECT_EQ(withAdded->encode("h", false, false), std::vector<int>{30});
    EXPECT_EQ(withAdded->encode("\U0001F600", false, false), std::vector<int>{99});

    // Without "<unk>" anywhere an unknown piece is 0; an array that is not all objects adds nothing.
    tokenizer["model"]["vocab"].erase("<unk>");
    // The first entry is well formed, but the bare string beside it makes the whole array count
    // for nothing. "h" is then 2 again, from the vocabulary.
    tokenizer["added_tokens"] = json::array({{{"id", 30}, {"content", "h"}}, "h"});
    const auto withoutUnknown = load(tokenizer);
    EXPECT_TRUE(withoutUnknown->addedTokens().empty());
    EXPECT_EQ(withoutUnknown->encode("\U0001F600h", false, false), (std::vector<int>{0, 2}));
}

TEST_F(BpeTokenizerTest, RefusesFilesWithoutTheBpeFields) {
    // Starts from a fresh sample at each call, so one case cannot carry its change into the next.
    const auto changed = [](auto change) {
        json tokenizer = sampleTokenizerJSON();
        change(tokenizer);
        return tokenizer;
    };
    // A field of the wrong type is reported like a missing one. A single bad id, the string "1" or
    // the fraction 1.5, is enough to refuse the whole vocabulary.
    const std::vector<std::pair<json, std::string>> cases{
        {json::array(), "Invalid JSON: Root is not a dictionary"},
        {changed([](json& t) { t.erase("model"); }), "Missing required field: model"},
        {changed([](json& t) { t["model"] = "BPE"; }), "Missing required field: model"},
        {changed([](json& t) { t["model"].erase("type"); }), "Missing required field: model.type"},
        {changed([](json& t) { t["model"]["type"] = "WordPiece"; }),
         "Unsupported tokenizer type: WordPiece. Only 'BPE' is supported."},
        {changed([](json& t) { t["model"]["vocab"]["x"] = "1"; }), "Missing required field: model.vocab"},
        {changed([](json& t) { t["model"]["vocab"]["x"] = 1.5; }), "Missing required field: model.vocab"},
        {changed([](json& t) { t["model"]["vocab"] = json::array(); }),
         "Missing required field: model.vocab"},
        // The newer layout stores each merge as a pair.
        {changed([](json& t) {
             t["model"]["merges"] = json::array({json::array({"e", "l"})});
         }),
         "Missing required field: model.merges"},
    };
    for (const auto& [tokenizer, description] : cases) {
        EXPECT_EQ(loadError(tokenizer), description) << tokenizer.dump();
    }
}

TEST_F(BpeTokenizerTest, MissingAndMalformedFiles) {
    try {
        // This must come before the file is written below: the directory of a new fixture has no
        // tokenizer.json yet.
        BpeTokenizer::load(directory_.path());
        FAIL() << "loaded without a file";
    } catch (const BpeTokenizer::Error& error) {
        EXPECT_EQ(error.errorCase(), BpeTokenizer::Error::Case::fileNotFound);
        EXPECT_EQ(error.description(),
                  "tokenizer.json not found at " + (directory_.path() / "tokenizer.json").string());
    }
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before load opens it.
    std::ofstream(directory_.path() / "tokenizer.json") << "{\"model\": ";
    // Broken JSON syntax surfaces as the library's own exception, not as BpeTokenizer::Error, so
    // callers have two types to catch.
    EXPECT_THROW(BpeTokenizer::load(directory_.path()), nlohmann::json::parse_error);
}

} // namespace
} // namespace sonqua
