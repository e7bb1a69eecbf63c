/*
 * Checks that a tokenizer loaded from a folder turns text into the expected token ids, and that a
 * failed load reports the right error. The loading tests each work in a temporary folder: they
 * write the sample tokenizer.json or leave it out, call CtcTokenizer::load, and look at the ids or
 * at the caught Error. Loading without an argument derives its folder from XDG_DATA_HOME, so that
 * test redirects the variable before its first load.
 */
#include "Sonqua/Vocabulary/CtcTokenizer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Sonqua/Vocabulary/SampleTokenizer.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

using tamsel::testing::sampleTokenizerJSON;
using tamsel::testing::writeTokenizer;
using TokenizerErrorCase = CtcTokenizer::Error::Case;

TEST(CtcTokenizerTests, EncodesWithAndWithoutTheBoundary) {
    tamsel::testing::TemporaryDirectory directory;
    writeTokenizer(directory.path(), sampleTokenizerJSON());
    const auto tokenizer = CtcTokenizer::load(directory.path());

    // The capital H makes no difference: the text is lowercased first. With the boundary mark the
    // whole word merges into id 10; without it the word ends as three pieces.
    EXPECT_EQ(tokenizer->encode("Hello"), std::vector<int>{10});
    EXPECT_EQ(tokenizer->encodeWithoutBoundary("Hello"), (std::vector<int>{2, 7, 8}));
    // The boundary form first; a term whose two encodings agree has one.
    EXPECT_EQ(tokenizer->encodeVariants("Hello"), (std::vector<std::vector<int>>{{10}, {2, 7, 8}}));
    EXPECT_EQ(tokenizer->encodeVariants("q"), (std::vector<std::vector<int>>{{15}}));
    // Empty text still yields the boundary mark's own id, 1, so a non-empty result does not prove
    // that there was text.
    EXPECT_EQ(tokenizer->encode(""), std::vector<int>{1});
    EXPECT_EQ(tokenizer->encodeWithoutBoundary(""), std::vector<int>{});
    // Full-width capitals fold to plain lower-case letters, as compatibility normalization does.
    EXPECT_EQ(tokenizer->encode("ＦＩ"), tokenizer->encode("fi"));
}

TEST(CtcTokenizerTests, LoadFailures) {
    tamsel::testing::TemporaryDirectory directory;
    const auto file = directory.path() / "tokenizer.json";
    try {
        CtcTokenizer::load(directory.path());
        // FAIL returns from the test, so the second half runs only once this first error has been
        // caught and checked.
        FAIL() << "loaded without a file";
    } catch (const CtcTokenizer::Error& error) {
        EXPECT_EQ(error.errorCase(), TokenizerErrorCase::tokenizerNotFound);
        EXPECT_EQ(error.description(), "tokenizer.json not found at " + file.string());
        EXPECT_EQ(error.path(), file);
    }

    nlohmann::json tokenizer = sampleTokenizerJSON();
    // The file now exists and parses, so the failure moves from finding it to building a tokenizer
    // from it.
    tokenizer["model"]["type"] = "X";
    writeTokenizer(directory.path(), tokenizer);
    try {
        CtcTokenizer::load(directory.path());
        FAIL() << "loaded a tokenizer that is not BPE";
    } catch (const CtcTokenizer::Error& error) {
        EXPECT_EQ(error.errorCase(), TokenizerErrorCase::initializationFailed);
        EXPECT_EQ(error.description(), "Failed to initialize HuggingFace tokenizer: Unsupported tokenizer "
                                       "type: X. Only 'BPE' is supported.");
        // The cause keeps its own type inside the wrapper, so a caller can rethrow it and handle
        // it separately.
        EXPECT_THROW(std::rethrow_exception(error.underlyingError()), BpeTokenizer::Error);
    }
}

TEST(CtcTokenizerTests, DefaultFolderIsTheSmallModelsUnderApplicationSupport) {
    tamsel::testing::TemporaryDirectory data;
    tamsel::testing::ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", data.path().string());
    const auto folder = data.path() / "Sonqua" / "Models" / "parakeet-ctc-110m-coreml";
    try {
        CtcTokenizer::load();
        FAIL() << "loaded from an empty folder";
    } catch (const CtcTokenizer::Error& error) {
        EXPECT_EQ(error.path(), folder / "tokenizer.json");
    }
    // The same call succeeds once the file is there: the earlier failure is not remembered.
    writeTokenizer(folder, sampleTokenizerJSON());
    EXPECT_EQ(CtcTokenizer::load()->encode("hello"), std::vector<int>{10});
}

TEST(CtcTokenizerTests, ErrorDescriptions) {
    EXPECT_EQ(CtcTokenizer::Error::missingFile("vocab.json", "/models/ctc").description(),
              "Missing required file 'vocab.json' in /models/ctc");
    EXPECT_EQ(CtcTokenizer::Error::applicationSupportNotFound().description(),
              "Application Support directory not found");
}

} // namespace
} // namespace sonqua
