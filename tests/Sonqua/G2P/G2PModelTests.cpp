/*
 * Drives G2PModel through scripted encoder and decoder backends and a vocabulary file, all placed
 * in a temporary home. A word is turned into grapheme ids, encoded once, and then decoded one
 * token at a time, with the whole prefix passed again at each step. The tests inspect the recorded
 * inputs, the returned phonemes and the log messages, and then cover loading failures, odd
 * vocabularies and faulty predictions. Most tests steer the decoder by replacing the fixture's
 * choice function.
 */
#include "Sonqua/G2P/G2PModel.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Log/LogStore.h"
#include "Platform/Testing/LogCapture.h"
#include "Sonqua/G2P/G2PModelError.h"
#include "tests/Sonqua/G2P/ScriptedG2PBundles.h"
#include "tests/Support/FakeModelBackend.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

using tamsel::testing::FakeModelBackend;
using Tokens = std::vector<std::string>;
using Values = std::vector<double>;

// The width of one row of logits. It must exceed every id the scripts choose, the highest being
// 25.
constexpr std::size_t englishVocabularySize = 30;

// Two entries are there to be ignored: "ab" is longer than one character and "x1" is not a number.
// That is why the log reports 3 graphemes and 6 phonemes, not 4 and 7.
const std::string vocabulary = R"({"grapheme_to_id": {"c": 10, "a": 11, "t": 12, "ab": 99},
    "id_to_phoneme": {"20": "k", "21": "æ", "22": "t", "x1": "?", "1": "BOS", "2": "EOS", "3": "UNK"}})";

// Scripted encoder and decoder in a private home. The decoder's choice at each step comes from `choose`
// (the step's index, from 0), returning the ids that share the largest logit.
class G2PModelTest : public ::testing::Test {
protected:
    // Lowers the log level to debug so that the messages under test are recorded, and keeps log
    // output off the disk. The vocabulary and both bundles are in place before a test creates its
    // model.
    G2PModelTest() {
        auto configuration = savedLog_;
        configuration.minimumType = platform::LogType::debug;
        configuration.writesFile = false;
        platform::LogStore::shared().setConfiguration(configuration);

        // The states are the same for every word, so the tests can recognise them again among the
        // decoder's inputs.
        encoder_.setScript([](const FakeModelBackend::Request& request) {
            platform::DictionaryFeatureProvider outputs;
            outputs.set("encoder_hidden_states", platform::FeatureValue(request.output(
                                                     "encoder_hidden_states", {1, 1, 2}, {0.5, 0.25})));
            return outputs;
        });
        // The prefix starts with one begin token, so its length minus one is the step index. Only
        // the last row is given a choice, as that row predicts the next token. Capturing this
        // rather than a copy of the function lets a test replace the choice at any time, even
        // after the model has loaded.
        decoder_.setScript([this](const FakeModelBackend::Request& request) {
            const std::size_t length = testing::inputLength(request, "decoder_input_ids");
            platform::DictionaryFeatureProvider outputs;
            outputs.set("logits", platform::FeatureValue(testing::stridedLogits(
                                      length, englishVocabularySize, length - 1, choose(length - 1))));
            return outputs;
        });
        writeVocabulary(vocabulary);
        writeEncoder();
        testing::writeG2PBundle(decoder_, folder(), "G2PDecoder", {"decoder_input_ids", "position_ids"},
                                {"encoder_hidden_states", "causal_mask"}, "logits");
    }
    // The log store is shared by the whole process, so the earlier configuration has to be put
    // back for the tests that follow.
    ~G2PModelTest() override { platform::LogStore::shared().setConfiguration(savedLog_); }

    std::filesystem::path folder() const { return testing::kokoroModelsFolder(home_.home()); }
    void writeVocabulary(const std::string& json) const {
        tamsel::testing::writeFile(folder() / "g2p_vocab.json", json);
    }
    void writeEncoder() const {
        testing::writeG2PBundle(encoder_, folder(), "G2PEncoder", {"input_ids"}, {}, "encoder_hidden_states");
    }

    // The decoder spells "kæt" and then ends.
    std::function<std::vector<std::size_t>(std::size_t)> choose = [](std::size_t step) {
        const std::vector<std::size_t> plan{20, 21, 22, 2};
        // Steps beyond the plan repeat its last entry, the end token, instead of throwing from
        // at().
        return std::vector<std::size_t>{plan.at(std::min(step, plan.size() - 1))};
    };

    // Keeps this model's category alone, so that messages from other components cannot upset the
    // exact comparisons.
    std::vector<std::string> messages(const platform::LogCapture& capture) const {
        std::vector<std::string> texts;
        for (const platform::LogEntry& entry : capture.entries()) {
            if (entry.category == "G2PModel") {
                texts.push_back(entry.message);
            }
        }
        return texts;
    }

    // Initialised before the constructor body runs, so it holds the configuration as it was before
    // the fixture changed it.
    const platform::LogStore::Configuration savedLog_ = platform::LogStore::shared().configuration();
    tamsel::testing::IsolatedHome home_;
    FakeModelBackend encoder_;
    FakeModelBackend decoder_;
};

TEST_F(G2PModelTest, EncodesTheWordAndDecodesGreedilyWithGrowingPrefixes) {
    platform::LogCapture capture;
    G2PModel model;
    EXPECT_EQ(model.phonemize("cat"), (Tokens{"k", "æ", "t"}));

    ASSERT_EQ(encoder_.calls().size(), 1u);
    const FakeModelBackend::RecordedArray& inputIds = encoder_.calls()[0].inputs.at("input_ids");
    EXPECT_EQ(inputIds.shape, (std::vector<std::size_t>{1, 5}));
    // The three letters are framed by the begin id 1 and the end id 2, which makes the length
    // five.
    EXPECT_EQ(inputIds.values, (Values{1, 10, 11, 12, 2}));

    const std::vector<FakeModelBackend::Call> steps = decoder_.calls();
    // Three phonemes take four predictions, because the end token needs one of its own.
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].inputs.at("decoder_input_ids").values, (Values{1}));
    // Positions start at 2, not 0, and grow with the prefix: three tokens get 2, 3 and 4.
    EXPECT_EQ(steps[0].inputs.at("position_ids").values, (Values{2}));
    EXPECT_EQ(steps[2].inputs.at("decoder_input_ids").values, (Values{1, 20, 21}));
    EXPECT_EQ(steps[2].inputs.at("position_ids").values, (Values{2, 3, 4}));
    EXPECT_EQ(steps[2].inputs.at("causal_mask").shape, (std::vector<std::size_t>{1, 3, 3}));
    // Row by row, a position sees itself and earlier ones (0) and is barred from later ones
    // (-10000). The first row is 0, -10000, -10000 and the last is all zeros.
    EXPECT_EQ(steps[2].inputs.at("causal_mask").values, (Values{0, -10000, -10000, 0, 0, -10000, 0, 0, 0}));
    EXPECT_EQ(steps[2].inputs.at("encoder_hidden_states").values, (Values{0.5, 0.25}));
    EXPECT_EQ(messages(capture), (std::vector<std::string>{"Loaded G2P vocab (3 graphemes, 6 phonemes)",
                                                           "Loaded G2P CoreML models"}));
}

TEST_F(G2PModelTest, UnknownCharactersAreOneUnknownIdEach) {
    G2PModel model;
    // The e and its combining accent form one character, so they yield a single unknown id 3, and
    // the x yields another. Counting code points would give three unknown ids.
    model.phonemize("ce\u0301x");
    ASSERT_EQ(encoder_.calls().size(), 1u);
    EXPECT_EQ(encoder_.calls()[0].inputs.at("input_ids").values, (Values{1, 10, 3, 3, 2}));
}

TEST_F(G2PModelTest, TheDecoderDecidesTheLengthWithinSixtyFourTokens) {
    G2PModel model;
    choose = [](std::size_t) { return std::vector<std::size_t>{2}; };
    // Ending at the first step gives no value at all, not an empty list.
    EXPECT_EQ(model.phonemize("cat"), std::nullopt);

    choose = [](std::size_t) { return std::vector<std::size_t>{20}; };
    EXPECT_EQ(model.phonemize("cat"), Tokens(64, "k"));
    // The recorded calls add up over the test: one from the first word and 64 from the second. The
    // limit stops the loop without a further prediction.
    EXPECT_EQ(decoder_.calls().size(), 1u + 64u);

    // Ties go to the lowest id; ids without a phoneme and the special ones are left out.
    choose = [](std::size_t step) {
        // Step by step: 21 wins the tie with 22 and gives æ, 25 has no phoneme, 1 and 3 are
        // special and skipped although the vocabulary names them, 21 gives æ again, and 2 ends the
        // word.
        const std::vector<std::vector<std::size_t>> plan{{22, 21}, {25}, {1}, {3}, {21}, {2}};
        return plan.at(std::min<std::size_t>(step, plan.size() - 1));
    };
    EXPECT_EQ(model.phonemize("cat"), (Tokens{"æ", "æ"}));
}

TEST_F(G2PModelTest, SpecialIdsComeFromTheVocabularyWhenItGivesThem) {
    // The begin and end ids are taken from the file. The unknown id is a string here, so it is
    // passed over without an error and the default 3 remains in use.
    writeVocabulary(R"({"grapheme_to_id": {"c": 10}, "id_to_phoneme": {"0": "∅", "20": "k"},
                        "bos_token_id": 0, "eos_token_id": 7, "unk_token_id": "nine"})");
    choose = [](std::size_t step) { return std::vector<std::size_t>{step == 0 ? 20u : 7u}; };
    G2PModel model;
    EXPECT_EQ(model.phonemize("cq"), Tokens{"k"});
    // The unknown q becomes the default 3, framed by the file's own 0 and 7.
    EXPECT_EQ(encoder_.calls()[0].inputs.at("input_ids").values, (Values{0, 10, 3, 7}));
    EXPECT_EQ(decoder_.calls()[0].inputs.at("decoder_input_ids").values, (Values{0}));
}

TEST_F(G2PModelTest, AMissingEncoderFailsAndTheNextCallReadsTheVocabularyAgain) {
    const std::filesystem::path encoder = folder() / "G2PEncoder.mlmodelc";
    std::filesystem::remove_all(encoder);
    platform::LogCapture capture;
    G2PModel model;
    try {
        model.phonemize("cat");
        FAIL();
    } catch (const G2PModelError& error) {
        EXPECT_EQ(error.errorCase(), G2PModelError::Case::modelLoadFailed);
        EXPECT_EQ(error.errorDescription(),
                  "Failed to load G2P CoreML model: G2PEncoder.mlmodelc not found at " + encoder.string());
    }
    // The same model object is used again: a failed load is not remembered, so restoring the
    // bundle is enough to recover.
    writeEncoder();
    EXPECT_EQ(model.phonemize("cat"), (Tokens{"k", "æ", "t"}));
    // The vocabulary message appears twice because the first attempt read the file before it
    // failed on the encoder. The models are reported once, after both have loaded.
    EXPECT_EQ(messages(capture), (std::vector<std::string>{"Loaded G2P vocab (3 graphemes, 6 phonemes)",
                                                           "Loaded G2P vocab (3 graphemes, 6 phonemes)",
                                                           "Loaded G2P CoreML models"}));
}

TEST_F(G2PModelTest, ABadVocabularyFailsWithTheModelsError) {
    // Covers a wrong top level, a missing table, wrong value types and ids out of range.
    // 4294967296 is 2 to the power 32, which would wrap to 0 if cut down to 32 bits, so it has to
    // be refused instead. A special id of the wrong type is ignored, but a number that does not
    // fit is an error.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"([])", "invalid JSON structure"},
        {R"({"grapheme_to_id": {"c": 10}})", "invalid JSON structure"},
        {R"({"grapheme_to_id": {"c": "10"}, "id_to_phoneme": {}})", "invalid JSON structure"},
        {R"({"grapheme_to_id": {}, "id_to_phoneme": {"1": 1}})", "invalid JSON structure"},
        {R"({"grapheme_to_id": {"c": 4294967296}, "id_to_phoneme": {}})",
         "the id of \"c\" does not fit in 32 bits"},
        {R"({"grapheme_to_id": {}, "id_to_phoneme": {}, "eos_token_id": -4294967296})",
         "\"eos_token_id\" does not fit in 32 bits"},
    };
    for (const auto& [json, message] : cases) {
        writeVocabulary(json);
        // A new model for each case, so that no state carries over from the one before.
        G2PModel model;
        try {
            model.ensureModelsAvailable();
            ADD_FAILURE() << json;
        } catch (const G2PModelError& error) {
            EXPECT_EQ(error.errorDescription(), "Failed to load G2P g2p_vocab.json: " + message) << json;
        }
    }
    writeVocabulary("{\"grapheme_to_id\": ");
    G2PModel model;
    // For text that is not valid JSON, just the type of the error is checked.
    EXPECT_THROW(model.ensureModelsAvailable(), G2PModelError);

    // The model that has just failed is asked again and now reports the missing file, so it goes
    // back to the disk on each attempt until a load succeeds.
    std::filesystem::remove(folder() / "g2p_vocab.json");
    try {
        model.ensureModelsAvailable();
        FAIL();
    } catch (const G2PModelError& error) {
        EXPECT_EQ(error.errorDescription(),
                  "Failed to load G2P g2p_vocab.json: g2p_vocab.json not found at " +
                      (folder() / "g2p_vocab.json").string());
    }
}

TEST_F(G2PModelTest, UnderCIAModelThatCannotLoadAnswersNothing) {
    std::filesystem::remove_all(folder());
    platform::LogCapture capture;
    G2PModel model;
    EXPECT_THROW(model.phonemize("cat"), G2PModelError);
    // With CI set, the same load failure becomes an empty answer and a log message instead of an
    // exception.
    home_.environment().set("CI", "");
    EXPECT_EQ(model.phonemize("cat"), std::nullopt);
    // The list has one entry, so the earlier call that threw logged nothing under this category.
    EXPECT_EQ(messages(capture),
              std::vector<std::string>{"G2P unavailable in CI, returning nil for word: cat"});
}

TEST_F(G2PModelTest, FailingOrMisshapenPredictionsAreTheModelsErrors) {
    G2PModel model;
    decoder_.setScript([](const FakeModelBackend::Request& request) {
        platform::DictionaryFeatureProvider outputs;
        // All 30 values are present, but the array has two axes. The model must report this as its
        // own error instead of reading logits from the wrong places.
        outputs.set("logits", platform::FeatureValue(request.output("logits", {1, 30}, Values(30, 0.0))));
        return outputs;
    });
    try {
        model.phonemize("cat");
        FAIL();
    } catch (const G2PModelError& error) {
        EXPECT_EQ(error.errorDescription(), "G2P decoder prediction failed.");
    }
    // The backend's own exception must not reach the caller; it is replaced by the model's error.
    // The faulty decoder script is still set, but the encoder runs first, so its error is the one
    // reported.
    encoder_.setScript([](const FakeModelBackend::Request&) -> platform::DictionaryFeatureProvider {
        throw std::runtime_error("runtime fault");
    });
    try {
        model.phonemize("cat");
        FAIL();
    } catch (const G2PModelError& error) {
        EXPECT_EQ(error.errorDescription(), "G2P encoder prediction failed.");
    }
}

} // namespace
} // namespace sonqua
