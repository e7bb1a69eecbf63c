/*
 * Checks how vocabulary files in the text and JSON formats become a CustomVocabularyContext, how
 * terms and configs are written as JSON and read back, and how terms without CTC ids receive them.
 * The file tests write exact bytes with the fixture and compare the loaded terms and thresholds.
 * loadVocabularyFile picks the format from the content, while load takes JSON and
 * loadFromSimpleFormat takes text. Text terms get weight 10, but JSON terms without a weight have
 * none.
 */
#include "Sonqua/Vocabulary/CustomVocabularyContext.h"

#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/Error.h"
#include "Sonqua/Vocabulary/CustomVocabularyConfig.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

using Aliases = std::optional<std::vector<std::string>>;
using Ids = std::optional<std::vector<int>>;
using Term = CustomVocabularyTerm;

class CustomVocabularyFilesTest : public ::testing::Test {
protected:
    // Binary mode keeps line endings and invalid UTF-8 exactly as given, and the counter gives
    // each call a new name. The unnamed stream closes at the end of its statement, so the bytes
    // are written out before the path is returned.
    std::filesystem::path write(const std::string& bytes) {
        const auto file = directory_.path() / ("vocabulary" + std::to_string(++count_));
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    // Thresholds that hold when a file sets none.
    static void expectDefaultThresholds(const CustomVocabularyContext& vocabulary) {
        EXPECT_EQ(vocabulary.alpha, 0.5f);
        EXPECT_EQ(vocabulary.minCtcScore, -12.0f);
        EXPECT_EQ(vocabulary.minSimilarity, 0.52f);
        EXPECT_EQ(vocabulary.minCombinedConfidence, 0.54f);
        EXPECT_EQ(vocabulary.minTermLength, 3);
    }

    tamsel::testing::TemporaryDirectory directory_;
    int count_ = 0;
};

TEST_F(CustomVocabularyFilesTest, TheFirstNonBlankByteChoosesTheFormat) {
    // Spaces, line ends and tabs are passed over before the brace is seen.
    const auto fromJSON = CustomVocabularyContext::loadVocabularyFile(
        write(" \r\n\t{\"terms\": [{\"text\": \"Kubernetes\"}]}"));
    EXPECT_EQ(fromJSON.terms, std::vector<Term>{Term("Kubernetes")});
    // JSON even when it is not valid JSON.
    EXPECT_THROW(CustomVocabularyContext::loadVocabularyFile(write("\n{ terms")), nlohmann::json::exception);
    // A byte-order mark means the text format, and is no part of the first term.
    const auto text = CustomVocabularyContext::loadVocabularyFile(write("\xEF\xBB\xBFKubernetes\n"));
    EXPECT_EQ(text.terms, std::vector<Term>{Term("Kubernetes", 10.0f)});
    // With no byte to decide on, an empty file gives an empty vocabulary instead of a JSON parse
    // error.
    const auto empty = CustomVocabularyContext::loadVocabularyFile(write(""));
    EXPECT_TRUE(empty.terms.empty());
    expectDefaultThresholds(empty);
}

TEST_F(CustomVocabularyFilesTest, TextFormat) {
    // Besides the usual line ends, the vertical tab, the form feed, U+2028 (E2 80 A8) and U+0085
    // (C2 85) each end a line, which is why "next", "last" and "?" become separate terms.
    const auto vocabulary = CustomVocabularyContext::loadFromSimpleFormat(write("# my words\n"
                                                                                "Kubernetes\r\n"
                                                                                "term: a,,b , \n"
                                                                                "  x:y:z  \n"
                                                                                ":skipped\n"
                                                                                "colon:\n"
                                                                                "\n"
                                                                                "\t\v"
                                                                                "Tamsel # not a comment\x0C"
                                                                                "next\xE2\x80\xA8last\xC2\x85"
                                                                                "?\n"));
    // The first colon splits a line, so "x:y:z" is the term "x" with the alias "y:z". Aliases are
    // split at commas, trimmed, and dropped when empty: " a,,b , " leaves "a" and "b". "colon:"
    // keeps its term with no alias list at all, and ":skipped" has no term and disappears. A #
    // counts as a comment only at the start of a line.
    EXPECT_EQ(vocabulary.terms, (std::vector<Term>{
                                    Term("Kubernetes", 10.0f),
                                    Term("term", 10.0f, Aliases{{"a", "b"}}),
                                    Term("x", 10.0f, Aliases{{"y:z"}}),
                                    Term("colon", 10.0f),
                                    Term("Tamsel # not a comment", 10.0f),
                                    Term("next", 10.0f),
                                    Term("last", 10.0f),
                                    Term("?", 10.0f),
                                }));
    expectDefaultThresholds(vocabulary);

    // Only the tab's line of "a\tb" changes: the tab is removed and the words joined.
    EXPECT_EQ(CustomVocabularyContext::loadFromSimpleFormat(write("a\tb: c\td\n# only a comment\n")).terms,
              (std::vector<Term>{Term("ab", 10.0f, Aliases{{"cd"}})}));
    EXPECT_TRUE(CustomVocabularyContext::loadFromSimpleFormat(write("\n \n# comment\n")).terms.empty());
    // A lone E9 byte is not valid UTF-8. The whole file is refused, with the same error type as a
    // missing file.
    EXPECT_THROW(CustomVocabularyContext::loadFromSimpleFormat(write("caf\xE9\n")), platform::FileError);
    EXPECT_THROW(CustomVocabularyContext::loadFromSimpleFormat(directory_.path() / "missing"),
                 platform::FileError);
}

TEST_F(CustomVocabularyFilesTest, JSONDocument) {
    const auto vocabulary = CustomVocabularyContext::load(write(R"({
        "alpha": 0.7, "minCtcScore": -9, "minTermLength": 2, "unknown": true,
        "terms": [
            {"text": "Kubernetes", "weight": 4, "aliases": ["kube", " ", "k8s"], "tokenIds": [1, 2],
             "ctcTokenIds": [3], "minSimilarity": 1.7, "other": "ignored"},
            {"text": "OpenAI", "aliases": [], "minSimilarity": -0.2, "weight": null},
            {"text": "   "}
        ]
    })"));
    // JSON aliases are not trimmed, so " " stays, while an empty alias list becomes no list and a
    // null weight counts as absent. Similarities are clamped: 1.7 becomes 1 and -0.2 becomes 0.
    // Unknown keys are ignored at both levels.
    EXPECT_EQ(vocabulary.terms,
              (std::vector<Term>{
                  Term("Kubernetes", 4.0f, Aliases{{"kube", " ", "k8s"}}, Ids{{1, 2}}, Ids{{3}}, 1.0f),
                  Term("OpenAI", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0.0f),
                  // Only spaces: neither trimmed nor empty.
                  Term("   "),
              }));
    EXPECT_EQ(vocabulary.alpha, 0.7f);
    EXPECT_EQ(vocabulary.minCtcScore, -9.0f);
    // The terms' own similarities leave the document's threshold at its default.
    EXPECT_EQ(vocabulary.minSimilarity, 0.52f);
    EXPECT_EQ(vocabulary.minCombinedConfidence, 0.54f);
    EXPECT_EQ(vocabulary.minTermLength, 2);
    EXPECT_EQ(vocabulary.terms[0].textLowercased(), "kubernetes");
}

TEST_F(CustomVocabularyFilesTest, JSONDocumentsThatAreNotVocabulariesThrow) {
    // Wrong types are refused, not converted: true is no weight, 1.5 is no token id, and
    // 4294967296 is 2 to the power 32, too large for a 32-bit int. Text after the closing brace is
    // an error too.
    for (const char* document : {
             R"({"alpha": 0.5})",
             R"({"terms": {}})",
             R"({"terms": [{"weight": 1}]})",
             R"({"terms": [{"text": 5}]})",
             R"({"terms": [{"text": "a", "weight": "heavy"}]})",
             R"({"terms": [{"text": "a", "weight": true}]})",
             R"({"terms": [{"text": "a", "aliases": "b"}]})",
             R"({"terms": [{"text": "a", "ctcTokenIds": [1.5]}]})",
             R"({"terms": [{"text": "a", "tokenIds": [4294967296]}]})",
             R"({"terms": [], "minTermLength": 2.5})",
             R"({"terms": ["a"]})",
             R"({"terms": []} trailing)",
         }) {
        EXPECT_THROW(CustomVocabularyContext::load(write(document)), nlohmann::json::exception) << document;
    }
    // Valid JSON, but the top level must be an object.
    EXPECT_THROW(CustomVocabularyContext::load(write("[]")), nlohmann::json::exception);
}

TEST_F(CustomVocabularyFilesTest, JSONLoadingLogsSanitizerWarnings) {
    // Created before the load so that it captures the messages raised there.
    tamsel::testing::RecognizerLog log("CustomVocabulary");
    const auto vocabulary = CustomVocabularyContext::load(write(R"({"terms": [
        {"text": "Café", "aliases": ["Crème", "\t"]},
        {"text": "\t\n"},
        {"text": "plain"}
    ]})"));
    // The tab alias is removed and "Crème" is kept, both without a message; the log speaks only of
    // term texts. The term made of control characters is reported twice, once for its characters
    // and once for being skipped.
    EXPECT_EQ(vocabulary.terms,
              (std::vector<Term>{Term("Café", std::nullopt, Aliases{{"Crème"}}), Term("plain")}));
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "Term 'Café': contains diacritics - consider adding ASCII alias",
                                  "Term '\t\n': contains control characters",
                                  "Term '\t\n' is empty after sanitization, skipping",
                              }));
}

TEST_F(CustomVocabularyFilesTest, TermsAndDocumentsAsJSON) {
    // An ordered_json keeps insertion order, which the exact dumps rely on; the default json type
    // sorts its keys. Absent fields are left out, not written as null. Widening 0.3f to double
    // would dump as 0.30000001192092896, so the similarity has to be stored by its short decimal
    // form.
    nlohmann::ordered_json term = Term("Kube", 2.0f, Aliases{{"k"}}, std::nullopt, Ids{{7}}, 0.3f);
    EXPECT_EQ(term.dump(),
              R"({"text":"Kube","weight":2.0,"aliases":["k"],"ctcTokenIds":[7],"minSimilarity":0.3})");
    EXPECT_EQ(customVocabularyTermFromJSON(term),
              Term("Kube", 2.0f, Aliases{{"k"}}, std::nullopt, Ids{{7}}, 0.3f));
    EXPECT_EQ(nlohmann::ordered_json(Term("Kube")).dump(), R"({"text":"Kube"})");

    CustomVocabularyConfig config;
    config.terms = {Term("Kube")};
    config.minTermLength = 2;
    // Thresholds that were not set stay out of the document, so reading it back gives an equal
    // config, without defaults filled in.
    EXPECT_EQ(nlohmann::ordered_json(config).dump(), R"({"terms":[{"text":"Kube"}],"minTermLength":2})");
    EXPECT_EQ(customVocabularyConfigFromJSON(nlohmann::ordered_json(config)), config);
}

TEST(CustomVocabularyTermTests, MinimumSimilarityIsClamped) {
    EXPECT_EQ(Term("a", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1.7f).minSimilarity(), 1.0f);
    EXPECT_EQ(Term("a", std::nullopt, std::nullopt, std::nullopt, std::nullopt, -0.2f).minSimilarity(), 0.0f);
    // NaN fails every comparison, so std::clamp alone would hand it back; here it has to become 0.
    EXPECT_EQ(Term("a", std::nullopt, std::nullopt, std::nullopt, std::nullopt, NAN).minSimilarity(), 0.0f);
    EXPECT_EQ(Term("a", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0.3f).minSimilarity(), 0.3f);
    EXPECT_EQ(Term("a").minSimilarity(), std::nullopt);
    EXPECT_EQ(Term("ÉCOLE İ").textLowercased(), "école i\u0307");
}

// An empty id list counts as missing, just like an absent one. Terms that already have CTC ids are
// passed through, and terms for which the tokenizer returns nothing are removed and listed by
// text.
TEST(CustomVocabularyContextTests, TokenizingMissingCtcTokens) {
    const CustomVocabularyContext vocabulary(
        {
            Term("Kept", 1.0f, std::nullopt, std::nullopt, Ids{{5}}),
            Term("Empty ids", std::nullopt, std::nullopt, std::nullopt, Ids{std::vector<int>{}}),
            Term("Dropped"),
            Term("Decoder", 2.0f, Aliases{{"deck order"}}, Ids{{1}}, std::nullopt, 0.6f),
        },
        0.4f, -10.0f, 0.6f, 0.5f, 4);
    std::vector<std::string> tokenized;
    const auto result = vocabulary.tokenizingMissingCtcTokens([&](const std::string& text) {
        tokenized.push_back(text);
        // One 9 per byte makes the results easy to tell apart: "Empty ids" gets nine of them and
        // "Decoder" seven.
        return text == "Dropped" ? std::vector<int>{} : std::vector<int>(text.size(), 9);
    });
    // "Kept" is absent because the callback is not run for terms that have ids; the others come in
    // vocabulary order.
    EXPECT_EQ(tokenized, (std::vector<std::string>{"Empty ids", "Dropped", "Decoder"}));
    // Counts the terms that received ids, so neither "Kept" nor "Dropped" is included.
    EXPECT_EQ(result.tokenized, 2);
    EXPECT_EQ(result.dropped, std::vector<std::string>{"Dropped"});
    // Order, weights, aliases, decoder ids and all five thresholds carry over; only the CTC ids
    // change.
    EXPECT_EQ(
        result.context,
        CustomVocabularyContext(
            {
                Term("Kept", 1.0f, std::nullopt, std::nullopt, Ids{{5}}),
                Term("Empty ids", std::nullopt, std::nullopt, std::nullopt, Ids{std::vector<int>(9, 9)}),
                Term("Decoder", 2.0f, Aliases{{"deck order"}}, Ids{{1}}, Ids{std::vector<int>(7, 9)}, 0.6f),
            },
            0.4f, -10.0f, 0.6f, 0.5f, 4));
}

} // namespace
} // namespace sonqua
