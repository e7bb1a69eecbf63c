/*
 * Checks how tokenizer JSON is loaded and validated, and how text is normalised and turned into
 * ids. The fixture writes each JSON string to a file in its temporary folder and builds a
 * tokenizer from it; failure() adds validation and turns a malformedAsset error into its text.
 * withModel() composes small vocabularies where merges, added tokens or bad entries matter.
 * Normalisation is tested apart because encode() does not apply it: "Hi there" gains no full stop
 * there.
 */
#include "Sonqua/TTS/Chatterbox/ChatterboxTokenizer.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Sonqua/TTS/Chatterbox/ChatterboxError.h"
#include "tests/Support/ChatterboxAssetFiles.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

using Json = nlohmann::ordered_json;

class ChatterboxTokenizerTest : public ::testing::Test {
protected:
    // Each call overwrites the same tokenizer.json, so tests that need several vocabularies load
    // them in turn.
    ChatterboxTokenizer load(const std::string& json) const {
        const std::filesystem::path path = folder_.path() / "tokenizer.json";
        tamsel::testing::writeFile(path, json);
        return ChatterboxTokenizer(path);
    }
    // The malformedAsset text of loading (and validating against `rows`), empty when it passes.
    std::string failure(const std::string& json, std::size_t rows = 1000) const {
        // Loading and validating share one try, so a case need not say which of the two reports
        // it. Read and parse errors have other types and escape to the test.
        try {
            load(json).validate(rows);
        } catch (const ChatterboxError& error) {
            EXPECT_EQ(error.errorCase(), ChatterboxError::Case::malformedAsset);
            return error.text();
        }
        return {};
    }
    // The JSON keeps insertion order, so vocabulary entries reach the file as a test lists them. A
    // null `added` leaves the added_tokens key out altogether.
    static std::string withModel(const Json& model, const Json& added = nullptr) {
        Json root;
        root["model"] = model;
        if (!added.is_null()) {
            root["added_tokens"] = added;
        }
        return root.dump();
    }

    tamsel::testing::TemporaryDirectory folder_;
};

TEST_F(ChatterboxTokenizerTest, PunctuationIsNormalisedBeforeEncoding) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "You need to add some text for me to talk."},
        {"   ", "."},
        {"hello world", "Hello world."},
        {"wait...", "Wait,"},
        {"Yes; no", "Yes,  no."},
        {"\u00BFqu\u00E9?", "\u00BFqu\u00E9?"},
        {"  hello", "hello."},
        {"one\t\ntwo\u2026", "One two,"},
        {"a \u2014 b: \u201Cc\u201D \u2018d\u2019", "A - b, \"c\" 'd'."},
        {"x - y ,z", "X, y,z."},
        {"done\u3002", "Done\u3002"},
        {"\u00E9t\u00E9", "\u00C9t\u00E9."},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ChatterboxTokenizer::puncNorm(text), expected) << text;
    }
}

TEST_F(ChatterboxTokenizerTest, TextIsTaggedSpacedAndMergedOverScalars) {
    // The language is lower-cased for the tag too: "EN" and "en" both give 700.
    const ChatterboxTokenizer tokenizer = load(tamsel::testing::chatterboxTokenizerJson());
    // "[en]hi[SPACE]there": the tag and the space are added tokens, "there" merges "h e".
    EXPECT_EQ(tokenizer.encode("Hi there", "EN"), (std::vector<int>{700, 17, 18, 2, 29, 40, 27, 14}));
    // "hell" merges h e, l l, then he ll.
    EXPECT_EQ(tokenizer.encode("hell", "fr"), (std::vector<int>{701, 42}));
    // A "[" that starts no added token is punctuation of the text.
    EXPECT_EQ(tokenizer.encode("a [ b", "en"), (std::vector<int>{700, 10, 2, 45, 2, 11}));
    // Lower-cased first, a literal space token is text: "[", the letters, and "]" unknown.
    EXPECT_EQ(tokenizer.encode("[SPACE]", "en"), (std::vector<int>{700, 45, 28, 25, 10, 12, 14, 1}));
    // An untagged language is text as well; "é" decomposes into "e" and an unknown mark.
    EXPECT_EQ(tokenizer.encode("\u00E9", "xx"), (std::vector<int>{45, 33, 33, 1, 14, 1}));
}

// In "abc" the pair "a b" is taken first and leaves "ab" and "c", which join only if "ab c" is
// listed; "b c" no longer has a "b" to use. The leading 3, 3, 3 is the tag "[x]", whose characters
// this vocabulary lacks.
TEST_F(ChatterboxTokenizerTest, OnlyOnePairMergesPerPassLeftmostFirst) {
    const Json vocab = {{"a", 5}, {"aa", 6}, {"b", 7}, {"c", 8}, {"ab", 9}, {"abc", 10}, {"[UNK]", 3}};
    const ChatterboxTokenizer single = load(withModel({{"vocab", vocab}, {"merges", {"a a"}}}));
    // Merged pairs do not overlap: "aaa" gives "aa" and "a", so 6, 5.
    EXPECT_EQ(single.encode("aaa", "x"), (std::vector<int>{3, 3, 3, 6, 5}));
    EXPECT_EQ(single.encode("aaaa", "x"), (std::vector<int>{3, 3, 3, 6, 6}));
    const ChatterboxTokenizer chained =
        load(withModel({{"vocab", vocab}, {"merges", {"a b", "b c", "ab c"}}}));
    EXPECT_EQ(chained.encode("abc", "x"), (std::vector<int>{3, 3, 3, 10}));
    const ChatterboxTokenizer unchained = load(withModel({{"vocab", vocab}, {"merges", {"a b", "b c"}}}));
    EXPECT_EQ(unchained.encode("abc", "x"), (std::vector<int>{3, 3, 3, 9, 8}));
}

// An unbroken word of 100,000 letters once took minutes, every pair scanned again after each merge.
TEST_F(ChatterboxTokenizerTest, AnUnbrokenWordOfAHundredThousandLettersMergesAsAShortOneDoes) {
    const ChatterboxTokenizer tokenizer = load(tamsel::testing::chatterboxTokenizerJson());
    std::string word;
    for (int stem = 0; stem < 25000; ++stem) {
        word += "hell";
    }
    std::vector<int> expected{700};
    // Each "hell" becomes 42 by itself, as no merge joins its last "l" to the next "h".
    expected.insert(expected.end(), 25000, 42);
    EXPECT_EQ(tokenizer.encode(word, "en"), expected);
    // One "h" more stays alone at the end: "h", "e" and "l" merge only as "hell".
    expected.push_back(17);
    EXPECT_EQ(tokenizer.encode(word + "h", "en"), expected);
}

TEST_F(ChatterboxTokenizerTest, AddedTokensAreTriedLongestFirstAndEmptyOnesSkipped) {
    const Json vocab = {{"x", 5}};
    const ChatterboxTokenizer tokenizer =
        load(withModel({{"vocab", vocab}}, Json::array({{{"content", "[a]"}, {"id", 20}},
                                                        {{"content", ""}, {"id", 21}},
                                                        {{"content", "[a]b"}, {"id", 22}},
                                                        {{"content", "x"}, {"id", 23}}})));
    // Four entries go in and three stay. "[a]b" must come before "[a]", or the text "[a]b" would
    // be read as "[a]" and a loose "b".
    ASSERT_EQ(tokenizer.addedTokens().size(), 3U);
    EXPECT_EQ(tokenizer.addedTokens()[0].content, "[a]b");
    // "[x]" would loop on the empty token; "x" starts with no "[" and never matches.
    EXPECT_EQ(tokenizer.encode("[a]b[a]x", "x"), (std::vector<int>{1, 5, 1, 22, 20, 5}));
    EXPECT_EQ(tokenizer.unkId(), 1);
}

TEST_F(ChatterboxTokenizerTest, LoadingAndValidationNameTheFirstBadEntry) {
    const Json vocab = {{"a", 0}, {"b", 1}};
    // An empty message means the JSON must pass. 2.0 counts as an integer, the string "2" does
    // not. "q" is named before "a", so the check follows file order. The object whose content is 3
    // passes when a plain number stands beside it in the list.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"[]", "tokenizer json missing model.vocab"},
        {R"({"model":{"vocab":[]}})", "tokenizer json missing model.vocab"},
        {R"({"model":{"vocab":{"a":1,"b":"2","c":2.5}}})",
         "tokenizer json: non-integer id for vocab entry 'b'"},
        {R"({"model":{"vocab":{"a":2.0}}})", ""},
        {withModel({{"vocab", vocab}}, Json::array({{{"content", "[x]"}}})),
         "tokenizer json: malformed added_tokens entry"},
        {withModel({{"vocab", vocab}}, Json::array({{{"content", 3}, {"id", 3}}})),
         "tokenizer json: malformed added_tokens entry"},
        {withModel({{"vocab", vocab}}, Json::array({1, {{"content", 3}}})), ""},
        {withModel({{"vocab", {{"z", 0}, {"q", 1000}, {"a", -1}}}}),
         "tokenizer vocab id 1000 for 'q' outside 0..<1000"},
        {withModel({{"vocab", vocab}}, Json::array({{{"content", "[x]"}, {"id", 1000}}})),
         "tokenizer added-token id 1000 for '[x]' outside 0..<1000"},
        {withModel({{"vocab", {{"[UNK]", 1000}}}}), "tokenizer vocab id 1000 for '[UNK]' outside 0..<1000"},
    };
    for (const auto& [json, message] : cases) {
        EXPECT_EQ(failure(json), message) << json;
    }
    // Without "[UNK]" the unknown id is 1, which needs two rows.
    EXPECT_EQ(failure(withModel({{"vocab", {{"a", 0}}}}), 1), "tokenizer [UNK] id 1 out of range");
    EXPECT_EQ(failure(withModel({{"vocab", {{"a", 0}}}}), 2), "");
}

TEST_F(ChatterboxTokenizerTest, ReadAndParseErrorsPassUnchanged) {
    EXPECT_THROW(ChatterboxTokenizer(folder_.path() / "missing.json"), platform::Error);
    EXPECT_THROW(load("{"), nlohmann::json::parse_error);
}

} // namespace
} // namespace sonqua
