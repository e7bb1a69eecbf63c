/*
 * Checks the level measure for audio blocks and the JSON form of words, segments, transcriptions
 * and speaker turns. Records are encoded to compact text, compared with a literal where the key
 * order matters, and decoded again to prove that nothing was lost. Malformed input must end in a
 * decoding error, never in a partly filled record.
 */
#include "Core/Model/Decibels.h"
#include "Core/Model/JSONFields.h"
#include "Core/Model/Segment.h"
#include "Core/Model/SpeakerTurn.h"
#include "Core/Model/Transcription.h"

#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tamsel {
namespace {

TEST(DecibelsTests, LevelsOfTypicalBlocks) {
    // Empty and silent blocks report the floor of -160, as the logarithm of zero has no finite
    // value.
    EXPECT_EQ(decibels({}), -160.0f);
    EXPECT_EQ(decibels(std::vector<float>(480, 0.0f)), -160.0f);
    EXPECT_FLOAT_EQ(decibels(std::vector<float>(480, 1.0f)), 0.0f);
    // Half of full scale is 20 * log10(0.5), about -6.02 dB. Samples beyond full scale are not
    // capped at 0.
    EXPECT_NEAR(decibels(std::vector<float>(480, 0.5f)), -6.02f, 0.01f);
    EXPECT_GT(decibels(std::vector<float>(480, 2.0f)), 0.0f);
    // Unclamped, 1e-12 would give 20 * log10(1e-12) = -240, so the floor also applies to blocks
    // that are not quite silent.
    EXPECT_EQ(decibels(std::vector<float>(480, 1e-12f)), -160.0f);
}

TEST(TranscriptJSONTests, WordKeysAreRequiredAndExtraKeysIgnored) {
    EXPECT_EQ(json_fields::decode<Word>(R"({"text":"hi","startMs":5,"endMs":9,"confidence":1})", "word"),
              (Word{"hi", 5, 9}));
    EXPECT_THROW(json_fields::decode<Word>(R"({"text":"hi","startMs":5})", "word"), DecodingError);
    // Times are whole milliseconds: 9.5 is refused instead of being rounded or cut to 9.
    EXPECT_THROW(json_fields::decode<Word>(R"({"text":"hi","startMs":5,"endMs":9.5})", "word"),
                 DecodingError);
    EXPECT_THROW(json_fields::decode<Word>("not json", "word"), DecodingError);
}

TEST(TranscriptJSONTests, RecordsWriteTheirFieldsInOrderAndReadBackEqual) {
    Segment segment{*platform::UUID::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"),
                    *platform::UUID::fromString("0b0b0b0b-0000-4000-8000-000000000001"),
                    Segment::Channel::others,
                    100,
                    900,
                    "Hello there",
                    {Word{"Hello", 100, 400}, Word{"there", 450, 900}}};
    std::string text = json_fields::compactText(nlohmann::ordered_json(segment));
    EXPECT_EQ(
        text,
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","meetingID":"0B0B0B0B-0000-4000-8000-000000000001",)"
        R"("channel":"others","startMs":100,"endMs":900,"text":"Hello there","words":[)"
        R"({"text":"Hello","startMs":100,"endMs":400},{"text":"there","startMs":450,"endMs":900}]})");
    EXPECT_EQ(json_fields::decode<Segment>(text, "segment"), segment);

    Transcription transcription{"Hello there", segment.words};
    EXPECT_EQ(json_fields::decode<Transcription>(
                  json_fields::compactText(nlohmann::ordered_json(transcription)), "transcription"),
              transcription);
    SpeakerTurn turn{2, 0, 1500};
    EXPECT_EQ(json_fields::compactText(nlohmann::ordered_json(turn)),
              R"({"speaker":2,"startMs":0,"endMs":1500})");
    // The record fails both by its unparseable ID and by its missing fields.
    EXPECT_THROW(json_fields::decode<Segment>(R"({"id":"x"})", "segment"), DecodingError);
}

} // namespace
} // namespace tamsel
