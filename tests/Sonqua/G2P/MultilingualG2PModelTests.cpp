/*
 * Drives the grapheme-to-phoneme model with scripted encoder and decoder backends in place of real
 * networks. The word goes to the encoder as byte ids behind a language tag, and the decoder is
 * then called once per output id, with the ids so far, until it gives the end id or the limit is
 * reached. A test sets the ids to decode in plan, calls phonemize, and checks the returned
 * characters or the inputs the backends recorded. The bundles are written into an isolated home
 * before the model is used. Language lookup by code and by voice name is checked apart from the
 * model.
 */
#include "Sonqua/G2P/MultilingualG2PModel.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Log/LogStore.h"
#include "Platform/Testing/LogCapture.h"
#include "Sonqua/G2P/MultilingualG2PError.h"
#include "tests/Sonqua/G2P/ScriptedG2PBundles.h"
#include "tests/Support/FakeModelBackend.h"
#include "tests/Support/ScopedEnvironment.h"

namespace sonqua {
namespace {

using tamsel::testing::FakeModelBackend;
using Characters = std::vector<std::string>;
using Values = std::vector<double>;

// Ids run from 0 to 300, and 300 is used below as an id that stands for no byte.
constexpr std::size_t byteVocabularySize = 301;

// The ids of the bytes of `text`, then the end id.
std::vector<std::size_t> idsOf(const std::string& text) {
    std::vector<std::size_t> ids;
    // The byte must be unsigned: as a signed char, one above 7F would be negative and give a wrong
    // id. An 'e' is 101 and becomes 104.
    for (unsigned char byte : text) {
        ids.push_back(byte + 3u);
    }
    ids.push_back(1);
    return ids;
}

class MultilingualG2PModelTest : public ::testing::Test {
protected:
    MultilingualG2PModelTest() {
        // savedLog_ was filled before this body runs, so it still holds the settings from before
        // the change, and the destructor can put them back.
        auto configuration = savedLog_;
        configuration.minimumType = platform::LogType::debug;
        configuration.writesFile = false;
        platform::LogStore::shared().setConfiguration(configuration);

        // The single value 0.5 makes the encoder's output recognizable when it arrives at the
        // decoder.
        encoder_.setScript([](const FakeModelBackend::Request& request) {
            platform::DictionaryFeatureProvider outputs;
            outputs.set("last_hidden_state",
                        platform::FeatureValue(request.output("last_hidden_state", {1, 1}, {0.5})));
            return outputs;
        });
        // The input starts with one id and grows by one per call, so its length less one is the
        // number of ids already decoded and the index into plan. Past the end of plan the answer
        // is 4, the byte 01, which never ends the decoding. Capturing this lets a test replace
        // plan after the script is set.
        decoder_.setScript([this](const FakeModelBackend::Request& request) {
            const std::size_t length = testing::inputLength(request, "decoder_input_ids");
            const std::size_t step = length - 1;
            const std::size_t id = step < plan.size() ? plan[step] : 4;
            platform::DictionaryFeatureProvider outputs;
            outputs.set("logits", platform::FeatureValue(
                                      testing::stridedLogits(length, byteVocabularySize, step, {id})));
            return outputs;
        });
        testing::writeG2PBundle(encoder_, folder(), "MultilingualG2PEncoder", {"input_ids", "attention_mask"},
                                {}, "last_hidden_state");
        testing::writeG2PBundle(decoder_, folder(), "MultilingualG2PDecoder",
                                {"decoder_input_ids", "encoder_attention_mask"}, {"encoder_hidden_states"},
                                "logits");
    }
    ~MultilingualG2PModelTest() override { platform::LogStore::shared().setConfiguration(savedLog_); }

    std::filesystem::path folder() const { return testing::kokoroModelsFolder(home_.home()); }

    // The word and language are fixed, as the scripted decoder answers from plan whatever the
    // input.
    std::optional<Characters> phonemize(std::vector<std::size_t> decoded) {
        plan = std::move(decoded);
        return model_.phonemize("été", MultilingualG2PLanguage::french);
    }

    std::vector<std::size_t> plan;
    const platform::LogStore::Configuration savedLog_ = platform::LogStore::shared().configuration();
    tamsel::testing::IsolatedHome home_;
    FakeModelBackend encoder_;
    FakeModelBackend decoder_;
    // Declared last, the model is destroyed first, while the backends and the home still exist.
    MultilingualG2PModel model_;
};

TEST_F(MultilingualG2PModelTest, TheWordGoesInAsBytesAfterTheLanguagesTag) {
    EXPECT_EQ(phonemize(idsOf("ete")), (Characters{"e", "t", "e"}));
    ASSERT_EQ(encoder_.calls().size(), 1u);
    // The tag takes 7 bytes and été 5, since é is two bytes in UTF-8, so 12 ids are expected. The
    // first is '<', 60 + 3 = 63, and no end id follows the word.
    Values expected;
    for (unsigned char byte : std::string("<fra>: été")) {
        expected.push_back(byte + 3.0);
    }
    EXPECT_EQ(expected.front(), 63.0);
    EXPECT_EQ(encoder_.calls()[0].inputs.at("input_ids").values, expected);
    EXPECT_EQ(encoder_.calls()[0].inputs.at("attention_mask").values, Values(expected.size(), 1.0));

    const std::vector<FakeModelBackend::Call> steps = decoder_.calls();
    // Three letters take four calls, the fourth giving the end id, which is not fed back. The
    // decoder's input begins with 0, and the mask keeps the encoder's length while the decoder's
    // input grows.
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].inputs.at("decoder_input_ids").values, (Values{0}));
    EXPECT_EQ(steps[3].inputs.at("decoder_input_ids").values, (Values{0, 'e' + 3, 't' + 3, 'e' + 3}));
    EXPECT_EQ(steps[3].inputs.at("encoder_attention_mask").values, Values(expected.size(), 1.0));
    EXPECT_EQ(steps[3].inputs.at("encoder_hidden_states").values, (Values{0.5}));
}

TEST_F(MultilingualG2PModelTest, TheDecodedBytesBecomeCharactersWithoutBlanks) {
    // An end id at once means no result, whereas decoded blanks give an empty list further down.
    EXPECT_EQ(phonemize({1}), std::nullopt);
    // Ids 2 and 0 lie below the first byte id and 300 lies above the last, 258, so they are
    // skipped without ending the word.
    EXPECT_EQ(phonemize({2, 'a' + 3, 300, 0, 'b' + 3, 1}), (Characters{"a", "b"}));
    // A lone FF is not valid UTF-8, which gives no result rather than a replacement character.
    EXPECT_EQ(phonemize({0xFF + 3, 1}), std::nullopt);
    // Space, tab and no-break space are dropped, but the line feed stays, and b keeps its
    // combining mark as one character.
    EXPECT_EQ(phonemize(idsOf("a b\u0301\t\u00A0c\n")), (Characters{"a", "b\u0301", "c", "\n"}));
    EXPECT_EQ(phonemize(idsOf("  ")), Characters{});
    // Without an end, 128 ids are decoded.
    EXPECT_EQ(phonemize({}), Characters(128, "\x01"));
}

TEST_F(MultilingualG2PModelTest, MissingModelsFailUnlessUnderCI) {
    const std::filesystem::path decoder = folder() / "MultilingualG2PDecoder.mlmodelc";
    // Taking away the decoder alone is enough to make the load fail, and the message names the
    // missing bundle.
    std::filesystem::remove_all(decoder);
    try {
        model_.phonemize("a", MultilingualG2PLanguage::spanish);
        FAIL();
    } catch (const MultilingualG2PError& error) {
        EXPECT_EQ(error.errorDescription(), "Failed to load multilingual G2P CoreML model: "
                                            "MultilingualG2PDecoder.mlmodelc not found at " +
                                                decoder.string());
    }
    platform::LogCapture capture;
    // The same model has already failed once, so the variable takes effect on a later call: the
    // failure becomes a warning and an empty result.
    home_.environment().set("CI", "true");
    EXPECT_EQ(model_.phonemize("a", MultilingualG2PLanguage::spanish), std::nullopt);
    std::vector<std::string> warnings;
    for (const platform::LogEntry& entry : capture.entries()) {
        // Entries of other categories are left out, so the comparison covers the model's own
        // messages alone.
        if (entry.category == "MultilingualG2PModel") {
            warnings.push_back(entry.message);
        }
    }
    EXPECT_EQ(warnings,
              std::vector<std::string>{"Multilingual G2P unavailable in CI, returning nil for word: a"});
}

TEST(MultilingualG2PLanguageTests, LanguagesByCodeAndByVoiceName) {
    // The first letter picks the language, in lower case only, and a name of one character is too
    // short: "bm" is enough, "a" is not.
    EXPECT_EQ(MultilingualG2PLanguage::fromKokoroVoice("a"), std::nullopt);
    EXPECT_EQ(MultilingualG2PLanguage::fromKokoroVoice("af_heart"), MultilingualG2PLanguage::americanEnglish);
    EXPECT_EQ(MultilingualG2PLanguage::fromKokoroVoice("AF_heart"), std::nullopt);
    EXPECT_EQ(MultilingualG2PLanguage::fromKokoroVoice("ff_siwis"), MultilingualG2PLanguage::french);
    EXPECT_EQ(MultilingualG2PLanguage::fromKokoroVoice("zf_001"), MultilingualG2PLanguage::mandarinChinese);
    EXPECT_EQ(MultilingualG2PLanguage::fromKokoroVoice("bm"), MultilingualG2PLanguage::britishEnglish);
    EXPECT_EQ(MultilingualG2PLanguage::fromKokoroVoice("xf_1"), std::nullopt);
    EXPECT_EQ(MultilingualG2PLanguage::fromRawValue("por-bz"), MultilingualG2PLanguage::brazilianPortuguese);
    EXPECT_EQ(MultilingualG2PLanguage::fromRawValue("fr"), std::nullopt);
    // The enumerator is wrapped in the class first, because prefix is a member of the class.
    EXPECT_EQ(MultilingualG2PLanguage(MultilingualG2PLanguage::french).prefix(), "<fra>: ");
    ASSERT_EQ(MultilingualG2PLanguage::allCases().size(), 9u);
    // Going from code to language and back must be lossless, which also shows that no two
    // languages share a code.
    for (const MultilingualG2PLanguage language : MultilingualG2PLanguage::allCases()) {
        EXPECT_EQ(MultilingualG2PLanguage::fromRawValue(language.charsiuCode()), language);
    }
}

} // namespace
} // namespace sonqua
