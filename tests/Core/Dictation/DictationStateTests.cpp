/*
 * Fixes the two outward forms of DictationState: the keyed JSON that is written and read back, and
 * the description meant for the log. Encoding is compared as exact text, then decoded and compared
 * with the state it came from. Malformed JSON must end in a DecodingError. The small string types
 * WorkStage and HandsFreeAction are held to their raw strings in the same way.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Core/Dictation/DictationState.h"
#include "Core/Model/DecodingError.h"

namespace tamsel {
namespace {

TEST(DictationStateTests, TheKeyedFormRoundTrips) {
    // The level is written as the shortest float, -42.1, not as the longer digits of its double. A
    // caption of nullopt leaves its key out instead of writing null.
    const std::vector<std::pair<DictationState, std::string>> cases{
        {DictationState::Idle{}, R"({"idle":{}})"},
        {DictationState::Listening{-160, false}, R"({"listening":{"level":-160.0,"handsFree":false}})"},
        {DictationState::Listening{-42.1f, true}, R"({"listening":{"level":-42.1,"handsFree":true}})"},
        {DictationState::Transcribing{WorkStage::speech}, R"({"transcribing":{"stage":"speech"}})"},
        {DictationState::Transcribing{WorkStage::enhancing}, R"({"transcribing":{"stage":"enhancing"}})"},
        {DictationState::Pasted{12, std::nullopt}, R"({"pasted":{"chars":12}})"},
        {DictationState::Pasted{3, "Pasted as a list"},
         R"({"pasted":{"chars":3,"caption":"Pasted as a list"}})"},
        {DictationState::Copied{1}, R"({"copied":{"chars":1}})"},
        {DictationState::Failed{"x"}, R"({"failed":{"_0":"x"}})"},
        {DictationState::Cancelled{}, R"({"cancelled":{}})"},
    };
    for (const auto& [state, text] : cases) {
        // ordered_json keeps the order of insertion, so the comparison also pins the order of the
        // members.
        EXPECT_EQ(nlohmann::ordered_json(state).dump(), text);
        EXPECT_EQ(nlohmann::json::parse(text).get<DictationState>(), state) << text;
    }
}

TEST(DictationStateTests, DecodingReadsExactlyOneKey) {
    // Two known cases at once and no case at all are refused with the same message.
    for (const std::string text : {R"({"idle":{},"copied":{"chars":1}})", "{}"}) {
        try {
            nlohmann::json::parse(text).get<DictationState>();
            ADD_FAILURE() << text;
        } catch (const DecodingError& error) {
            EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.");
        }
    }
    // A null caption reads the same as an absent one.
    EXPECT_EQ(nlohmann::json::parse(R"({"pasted":{"chars":2,"caption":null}})").get<DictationState>(),
              (DictationState::Pasted{2, std::nullopt}));
    // These fail in turn on the outer type, an unknown case, a payload that is no object, a
    // missing or fractional count, a missing member, an unknown stage and a wrong member name.
    for (const std::string text :
         {R"("idle")", R"({"resting":{}})", R"({"idle":1})", R"({"copied":{}})",
          R"({"copied":{"chars":1.5}})", R"({"listening":{"level":-1}})",
          R"({"transcribing":{"stage":"thinking"}})", R"({"failed":{"message":"x"}})"}) {
        EXPECT_THROW(nlohmann::json::parse(text).get<DictationState>(), DecodingError) << text;
    }
}

// A caption is reported just as present, so its text stays out of the log, while the reasons of
// copied and failed are printed in full.
TEST(DictationStateTests, DescriptionsForTheLog) {
    // A default-constructed state is idle.
    EXPECT_EQ(DictationState().description(), "idle");
    EXPECT_EQ(DictationState(DictationState::Listening{-42.5f, true}).description(),
              "listening(level: -42.5, handsFree: true)");
    EXPECT_EQ(DictationState(DictationState::Pasted{4, "secret caption"}).description(),
              "pasted(chars: 4, caption: present)");
    EXPECT_EQ(DictationState(DictationState::Copied{3, std::nullopt}).description(), "copied(chars: 3)");
    EXPECT_EQ(DictationState(DictationState::Copied{3, "The dialog went unanswered."}).description(),
              "copied(chars: 3, reason: \"The dialog went unanswered.\")");
    EXPECT_EQ(DictationState(DictationState::Failed{"Model downloading"}).description(),
              "failed(\"Model downloading\")");
    EXPECT_EQ(DictationState(DictationState::Transcribing{WorkStage::enhancing}).caseName(), "transcribing");
}

TEST(DictationStateTests, StagesAndActionsAreTheirStrings) {
    EXPECT_EQ(nlohmann::ordered_json(WorkStage(WorkStage::enhancing)).dump(), R"("enhancing")");
    EXPECT_EQ(nlohmann::ordered_json(HandsFreeAction(HandsFreeAction::cancel)).dump(), R"("cancel")");
    // Starts on another value than the one decoded, so a from_json that assigned nothing would
    // fail.
    WorkStage stage = WorkStage::enhancing;
    from_json(nlohmann::json("speech"), stage);
    EXPECT_EQ(stage, WorkStage::speech);
    HandsFreeAction action = HandsFreeAction::cancel;
    from_json(nlohmann::json("finish"), action);
    EXPECT_EQ(action, HandsFreeAction::finish);
    // Raw values match by exact case; fromRawValue answers nullopt where from_json throws.
    EXPECT_EQ(HandsFreeAction::fromRawValue("Finish"), std::nullopt);
    EXPECT_THROW(from_json(nlohmann::json("stop"), action), DecodingError);
}

} // namespace
} // namespace tamsel
