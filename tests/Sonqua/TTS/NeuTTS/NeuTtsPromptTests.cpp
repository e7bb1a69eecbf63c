/*
 * Checks how text, a speaker reference and an emotion become the token ids of a prompt, and how
 * generated ids turn back into speech codes. The fixture writes tokenizer files to a temporary
 * folder, whole or with chosen special tokens removed, and passes the loaded tokenizer to the
 * prompt functions. Error cases compare the full description as well as the case, so wording and
 * the order of the checks are both pinned. The last test covers the speaker files, from valid JSON
 * to a file too large to read.
 */
#include "Sonqua/TTS/NeuTTS/NeuTtsPrompt.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Sonqua/TTS/NeuTTS/NeuTtsBpeTokenizer.h"
#include "Sonqua/TTS/NeuTTS/NeuTtsPromptError.h"
#include "tests/Support/ScriptedNeuTtsModels.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

using Ids = std::vector<std::int32_t>;
namespace TestIds = tamsel::testing::NeuTtsIds;

class NeuTtsPromptTest : public ::testing::Test {
protected:
    NeuTtsBpeTokenizer tokenizer(const std::string& json = tamsel::testing::neuTtsTokenizerJson()) {
        // The counter gives each tokenizer its own file, so a test can build several without
        // overwriting an earlier one.
        const auto path = folder_.path() / ("tokenizer" + std::to_string(written_++) + ".json");
        tamsel::testing::writeFile(path, json);
        return NeuTtsBpeTokenizer(path);
    }
    // The fixture without the added tokens named.
    NeuTtsBpeTokenizer without(const std::vector<std::string>& tokens) {
        nlohmann::json root = nlohmann::json::parse(tamsel::testing::neuTtsTokenizerJson());
        nlohmann::json kept = nlohmann::json::array();
        for (const nlohmann::json& entry : root["added_tokens"]) {
            // Entries are kept or dropped whole, so the remaining tokens keep their ids.
            if (std::find(tokens.begin(), tokens.end(), entry["content"]) == tokens.end()) {
                kept.push_back(entry);
            }
        }
        root["added_tokens"] = kept;
        return tokenizer(root.dump());
    }

    // The codes include both ends of the range, 0 and 65535, so an offset or limit that is off by
    // one shows up in the prompt.
    const NeuTtsPrompt::SpeakerReference reference{{0, 5, 65535}, "hi"};
    tamsel::testing::TemporaryDirectory folder_;
    int written_ = 0;
};

TEST_F(NeuTtsPromptTest, NeutralJoinsTheTranscriptsAndHappyPlacesItsTokenBetweenThem) {
    const NeuTtsBpeTokenizer loaded = tokenizer();
    // Reference codes are shifted by the id of the first speech token: 0, 5 and 65535 become 1000,
    // 1005 and 66535.
    const Ids tail{TestIds::textEnd, TestIds::speechStart, 1000, 1005, 1000 + 65535};
    // The fixture's tokenizer gives plain characters their own character codes, so 32 is the space
    // that joins "hi" to "a b".
    Ids neutral{TestIds::textStart, 'h', 'i', 32, 'a', 32, 'b'};
    neutral.insert(neutral.end(), tail.begin(), tail.end());
    EXPECT_EQ(NeuTtsPrompt::buildIds(loaded, "a b", reference, "neutral"), neutral);

    // The emotion token takes the place of the joining space, while the space inside the text
    // stays.
    Ids happy{TestIds::textStart, 'h', 'i', TestIds::happy, 'a', 32, 'b'};
    happy.insert(happy.end(), tail.begin(), tail.end());
    EXPECT_EQ(NeuTtsPrompt::buildIds(loaded, "a b", reference, "happy"), happy);
}

TEST_F(NeuTtsPromptTest, CurlyQuotesAndFullWidthLettersEncodeAsTheirPlainForms) {
    const NeuTtsBpeTokenizer loaded = tokenizer();
    EXPECT_EQ(NeuTtsPrompt::buildIds(loaded, "\u2018a\u2019 \u201cb\u201d \uff41", reference, "sad"),
              NeuTtsPrompt::buildIds(loaded, "'a' \"b\" a", reference, "sad"));
    // Full-width letters keep their case: U+FF21 becomes a capital A.
    EXPECT_EQ(NeuTtsPrompt::cleaned("\u2018\uff21\u201d"), "'A\"");
}

TEST_F(NeuTtsPromptTest, OnlyLowerCaseEmotionsAreKnown) {
    const NeuTtsBpeTokenizer loaded = tokenizer();
    try {
        NeuTtsPrompt::buildIds(loaded, "a", reference, "Happy");
        FAIL() << "no error";
    } catch (const NeuTtsPromptError& error) {
        EXPECT_EQ(error.errorCase(), NeuTtsPromptError::Case::unknownEmotion);
        EXPECT_EQ(
            error.description(),
            "Unknown emotion 'Happy'. Available: angry, disgusted, fearful, happy, neutral, sad, surprised");
    }
}

TEST_F(NeuTtsPromptTest, APromptFillsThePrefillWindowButNoMore) {
    const NeuTtsBpeTokenizer loaded = tokenizer();
    // "hi", a space and n letters "a" between the markers, three reference codes: 3 + n + 6 ids.
    EXPECT_EQ(NeuTtsPrompt::buildIds(loaded, std::string(759, 'a'), reference, "neutral").size(), 768U);
    try {
        NeuTtsPrompt::buildIds(loaded, std::string(760, 'a'), reference, "neutral");
        FAIL() << "no error";
    } catch (const NeuTtsPromptError& error) {
        EXPECT_EQ(error.errorCase(), NeuTtsPromptError::Case::promptTooLong);
        EXPECT_EQ(error.length(), 769U);
        EXPECT_EQ(error.limit(), 768U);
        EXPECT_EQ(error.description(), "Prompt is 769 tokens; prefill window is 768. Use shorter text.");
    }
}

TEST_F(NeuTtsPromptTest, TheFirstMissingSpecialTokenIsReported) {
    struct Case {
        std::vector<std::string> removed;
        const char* emotion;
        const char* reported;
    };
    // Rows with two tokens removed fix the order of the checks: the emotion's token comes before
    // the first speech token, the start marker before the end marker, and that one before the
    // speech marker. The second row shows that a neutral prompt does not need the happy token.
    const std::vector<Case> cases{
        {{"<|HAPPY|>", "<|speech_0|>"}, "happy", "<|HAPPY|>"},
        {{"<|HAPPY|>", "<|speech_0|>"}, "neutral", "<|speech_0|>"},
        {{"<|TEXT_PROMPT_END|>", "<|TEXT_PROMPT_START|>"}, "neutral", "<|TEXT_PROMPT_START|>"},
        {{"<|SPEECH_GENERATION_START|>", "<|TEXT_PROMPT_END|>"}, "neutral", "<|TEXT_PROMPT_END|>"},
        {{"<|SPEECH_GENERATION_START|>"}, "angry", "<|SPEECH_GENERATION_START|>"},
    };
    for (const Case& entry : cases) {
        try {
            NeuTtsPrompt::buildIds(without(entry.removed), "a", reference, entry.emotion);
            // ADD_FAILURE records the problem and lets the loop go on, where FAIL would leave the
            // test at the first bad row.
            ADD_FAILURE() << entry.reported;
        } catch (const NeuTtsPromptError& error) {
            EXPECT_EQ(error.errorCase(), NeuTtsPromptError::Case::missingSpecialToken);
            EXPECT_EQ(error.description(),
                      std::string("Special token ") + entry.reported + " missing from tokenizer vocabulary");
        }
    }
}

TEST_F(NeuTtsPromptTest, OnlyIdsInTheSpeechRangeBecomeCodes) {
    // 1000 and 66535 are the ends of the range and give 0 and 65535. Their neighbours 999 and
    // 66536, the end marker and the letter are dropped without an error.
    EXPECT_EQ(
        NeuTtsPrompt::extractCodes(tokenizer(), {999, 1000, 1007, TestIds::endOfSpeech, 66535, 66536, 'a'}),
        (Ids{0, 7, 65535}));
    // Without the first speech token there is no base to subtract, so this throws instead of
    // returning an empty list.
    EXPECT_THROW(NeuTtsPrompt::extractCodes(without({"<|speech_0|>"}), {1000}), NeuTtsPromptError);
}

TEST_F(NeuTtsPromptTest, SpeakerReferencesAreCheckedAsTheyAreRead) {
    const auto file = folder_.path() / "emily.json";
    // An unknown key is ignored, and 65535 is still a valid code.
    tamsel::testing::writeFile(file, R"({"text": "hi", "codes": [0, 65535], "extra": 1})");
    EXPECT_EQ(NeuTtsPrompt::readSpeakerReference(file), (NeuTtsPrompt::SpeakerReference{{0, 65535}, "hi"}));
    struct Case {
        const char* json;
        const char* reason;
    };
    // An empty file counts as not being an object, and 1.5 is refused, not truncated to 1.
    const std::vector<Case> cases{
        {"", "not a JSON object"},
        {R"({"text": "hi"})", "\"codes\" is not a list"},
        {R"({"codes": [1]})", "\"text\" is not a string"},
        {R"({"codes": [65536], "text": "hi"})", "code 65536 is outside 0...65535"},
        {R"({"codes": [-1], "text": "hi"})", "code -1 is outside 0...65535"},
        {R"({"codes": [1.5], "text": "hi"})", "code 1.5 is outside 0...65535"},
    };
    for (const Case& entry : cases) {
        tamsel::testing::writeFile(file, entry.json);
        try {
            NeuTtsPrompt::readSpeakerReference(file);
            ADD_FAILURE() << entry.json;
        } catch (const NeuTtsPromptError& error) {
            EXPECT_EQ(error.description(),
                      "Invalid speaker reference " + file.string() + ": " + entry.reason);
        }
    }
    // Sparse, and never read.
    std::filesystem::resize_file(file, std::uintmax_t{6} << 30);
    try {
        NeuTtsPrompt::readSpeakerReference(file);
        ADD_FAILURE() << "read";
    } catch (const NeuTtsPromptError& error) {
        EXPECT_EQ(error.description(), "Invalid speaker reference " + file.string() +
                                           ": the file is 6442450944 bytes, more than the 16777216 allowed");
    }
}

} // namespace
} // namespace sonqua
