/*
 * Loads a vocabulary file together with the CTC models and checks that the terms end up with ids
 * from the tokenizer in the models' folder. The fixture publishes the scripted models to a test
 * hub, and a test adds the tokenizer only when the load should get that far. loadWithCtcTokens
 * fetches the models, reads the vocabulary file and then opens the tokenizer; the second test pins
 * this order by making a different step fail each time.
 */
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Error.h"
#include "Sonqua/Vocabulary/CtcModels.h"
#include "Sonqua/Vocabulary/CtcTokenizer.h"
#include "Sonqua/Vocabulary/CustomVocabularyContext.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Sonqua/Vocabulary/SampleTokenizer.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/ScriptedCtcModels.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::readFile;

// The 110M variant's repository on the hub: the scripted models, their vocabulary and the sample
// tokenizer ("▁hello" is 10, "fi" with the mark is "▁" 1 and "fi" 13).
class CustomVocabularyCtcTokensTest : public tamsel::testing::HubTest {
protected:
    static constexpr const char* repo = "Ravensk/parakeet-ctc-110m-coreml";

    CustomVocabularyCtcTokensTest() {
        for (const char* bundle : {"MelSpectrogram.mlmodelc", "AudioEncoder.mlmodelc"}) {
            hub_.addFolder(repo, bundle, models_.folder() / bundle);
        }
        hub_.addFile(repo, "vocab.json", readFile(models_.folder() / "vocab.json"));
    }

    // Kept out of the constructor because the failing-step test needs a hub with models but no
    // tokenizer. Call it before the load, which brings the file into the models' folder.
    void publishTokenizer() {
        hub_.addFile(repo, "tokenizer.json", tamsel::testing::sampleTokenizerJSON().dump());
    }

    // The name is fixed, so every call within a test writes to the same path.
    std::string vocabularyFile(const std::string& contents) const {
        const fs::path file = home_.home() / "vocabulary.json";
        tamsel::testing::writeFile(file, contents);
        return file.string();
    }

    // Members are built in this order and before the constructor body runs, so the body can
    // already read from models_.folder().
    tamsel::testing::IsolatedHome home_;
    tamsel::testing::ScriptedCtcModels models_;
};

TEST_F(CustomVocabularyCtcTokensTest, EveryTermGetsTheTokenizersIds) {
    publishTokenizer();
    const std::string file = vocabularyFile(R"({"alpha": 0.25, "minTermLength": 2, "terms": [
        {"text": "hello", "tokenIds": [1, 2], "ctcTokenIds": [99]},
        {"text": "fi", "weight": 2, "aliases": ["phi"], "minSimilarity": 0.7}]})");
    const auto [vocab, models] =
        CustomVocabularyContext::loadWithCtcTokens(file, CtcModelVariant::ctc110m, context());
    // Ids from the file do not survive: 99 gives way to 10, and the decoder ids 1 and 2 are gone
    // as well. tokenizingMissingCtcTokens, by contrast, keeps both kinds.
    EXPECT_EQ(vocab.terms, (std::vector<CustomVocabularyTerm>{
                               CustomVocabularyTerm("hello", std::nullopt, std::nullopt, std::nullopt,
                                                    std::vector<int>{10}),
                               CustomVocabularyTerm("fi", 2.0f, std::vector<std::string>{"phi"}, std::nullopt,
                                                    std::vector<int>{1, 13}, 0.7f),
                           }));
    EXPECT_EQ(vocab.alpha, 0.25f);
    EXPECT_EQ(vocab.minTermLength, 2);
    // The file sets no threshold of its own, so the default applies; the 0.7 belongs to the term
    // "fi" alone.
    EXPECT_EQ(vocab.minSimilarity, 0.52f);
    // The models come from the variant's default folder, where the tokenizer was found.
    const fs::path folder = CtcModels::defaultCacheDirectory(CtcModelVariant::ctc110m);
    ASSERT_TRUE(models.melSpectrogram && models.encoder);
    EXPECT_EQ(models.melSpectrogram->url(), folder / "MelSpectrogram.mlmodelc");
    EXPECT_TRUE(fs::exists(folder / "tokenizer.json"));
    EXPECT_EQ(models.vocabulary.size(), 5u);
}

TEST_F(CustomVocabularyCtcTokensTest, TheFirstFailingStepEndsTheLoad) {
    // The models are fetched before the vocabulary file is read.
    EXPECT_THROW(CustomVocabularyContext::loadWithCtcTokens((home_.home() / "absent.txt").string(),
                                                            CtcModelVariant::ctc110m, context()),
                 platform::FileError);
    // The models stay in the cache after the failed call. The tokenizer was absent then too, so
    // the FileError also shows that the vocabulary file is read before the tokenizer is opened.
    EXPECT_TRUE(CtcModels::modelsExist(CtcModels::defaultCacheDirectory(CtcModelVariant::ctc110m)));
    // Without a tokenizer in the models' folder.
    try {
        CustomVocabularyContext::loadWithCtcTokens(vocabularyFile("hello\n"), CtcModelVariant::ctc110m,
                                                   context());
        FAIL() << "loaded without a tokenizer";
    } catch (const CtcTokenizer::Error& error) {
        EXPECT_EQ(error.errorCase(), CtcTokenizer::Error::Case::tokenizerNotFound);
    }
    // A hub without the variant's models fails first.
    EXPECT_ANY_THROW(CustomVocabularyContext::loadWithCtcTokens(vocabularyFile("hello\n"),
                                                                CtcModelVariant::ctc06b, context()));
}

} // namespace
} // namespace sonqua
