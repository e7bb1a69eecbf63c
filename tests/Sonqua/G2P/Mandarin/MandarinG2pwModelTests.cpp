/*
 * Checks how MandarinG2pwModel picks a reading for polyphones in a list of characters. The text is
 * encoded as [CLS], the characters, [SEP] and padding, then the model runs once per usable target,
 * at the character's index plus one. Just the scores of that character's own candidates are
 * compared, and the winners come back in a map keyed by character index. The helpers share one
 * small catalogue and vocabulary, from which the label numbers and token ids in the expectations
 * follow.
 */
#include "Sonqua/G2P/Mandarin/MandarinG2pwModel.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ML/MultiArrayDataType.h"
#include "tests/Support/ScriptedG2pwModel.h"

namespace sonqua {
namespace {

using platform::MultiArrayDataType;
using tamsel::testing::ScriptedG2pwModel;
using Chosen = std::map<int, std::string>;

// Labels by code point: ㄉㄢ 0, ㄏㄤˊ 1, ㄒㄧㄥˊ 2. 行 may be 2 or 1 (in that order), 单 only 0.
constexpr const char* catalogText = "行 ㄒㄧㄥˊ\n行 ㄏㄤˊ\n单 ㄉㄢ\n";

// 好 is left out on purpose of the expectations below: it encodes as [UNK], id 1. Id 0 doubles as
// the padding seen at the end of the inputs.
MandarinBertTokenizer g2pwTokenizer() {
    return MandarinBertTokenizer(
        {{"[PAD]", 0}, {"[UNK]", 1}, {"[CLS]", 2}, {"[SEP]", 3}, {"行", 4}, {"单", 5}});
}

// The label count must equal the number of distinct readings in catalogText, three here, so change
// both together.
ScriptedG2pwModel::Options scriptedOptions(std::size_t maxLength,
                                           MultiArrayDataType logitsType = MultiArrayDataType::float32) {
    ScriptedG2pwModel::Options options;
    options.maxLength = maxLength;
    options.labelCount = 3;
    options.logitsType = logitsType;
    return options;
}

// The length is passed apart from the scripted model's own, which lets a test make the two
// disagree.
MandarinG2pwModel g2pw(const ScriptedG2pwModel& scripted, int maxLength) {
    return MandarinG2pwModel(scripted.model(), g2pwTokenizer(), MandarinPolyphoneCatalog(catalogText),
                             maxLength);
}

TEST(MandarinG2pwModelTests, NoTargetsPredictNothing) {
    const ScriptedG2pwModel scripted(scriptedOptions(8));
    const MandarinG2pwModel model = g2pw(scripted, 8);
    EXPECT_EQ(model.disambiguate({}, {}), Chosen{});
    EXPECT_EQ(model.disambiguate({"行"}, {}), Chosen{});
    // With no targets the model is not run at all, even when there is text.
    EXPECT_TRUE(scripted.calls().empty());
}

TEST(MandarinG2pwModelTests, TheBestScoringCandidateWinsWithOnePredictionPerTarget) {
    ScriptedG2pwModel scripted(scriptedOptions(8));
    // Position 1 (行): ㄉㄢ scores highest but is not 行's candidate, so ㄏㄤˊ wins.
    scripted.setLogits(1, {9, 5, 1});
    // Position 3 (单): its only candidate, whatever the scores.
    scripted.setLogits(3, {-4, 7, 7});
    // Position 2 (行): equal scores keep the first listed candidate, ㄒㄧㄥˊ; NaN never wins.
    scripted.setLogits(2, {0, NAN, 1});
    const MandarinG2pwModel model = g2pw(scripted, 8);
    // The targets are unsorted and one repeats, yet each character appears once in the result. For
    // target 1 the candidates score 1 (ㄒㄧㄥˊ) and NaN (ㄏㄤˊ), so ㄒㄧㄥˊ stands.
    EXPECT_EQ(model.disambiguate({"行", "行", "单", "好"}, {0, 2, 1, 3, 0}),
              (Chosen{{0, "ㄏㄤˊ"}, {1, "ㄒㄧㄥˊ"}, {2, "ㄉㄢ"}}));

    const std::vector<ScriptedG2pwModel::Call> calls = scripted.calls();
    // 好 has no candidates; the repeated 0 is asked again.
    ASSERT_EQ(calls.size(), 4u);
    std::vector<std::int32_t> positions;
    for (const ScriptedG2pwModel::Call& call : calls) {
        positions.push_back(call.targetPosition);
        // [CLS] is 2, 行 twice 4, 单 5, the unknown 好 1 and [SEP] 3, then two zeros of padding. The
        // mask covers the first six, and the calls differ only in their position.
        EXPECT_EQ(call.inputIds, (std::vector<std::int32_t>{2, 4, 4, 5, 1, 3, 0, 0}));
        EXPECT_EQ(call.attentionMask, (std::vector<std::int32_t>{1, 1, 1, 1, 1, 1, 0, 0}));
        EXPECT_EQ(call.tokenTypeIds, std::vector<std::int32_t>(8, 0));
    }
    // Predictions follow the order of the targets 0, 2, 1, 0, each shifted by one for [CLS].
    EXPECT_EQ(positions, (std::vector<std::int32_t>{1, 3, 2, 1}));
}

TEST(MandarinG2pwModelTests, TargetsOutsideTheTextOrTheEncodedWindowGetNothing) {
    const ScriptedG2pwModel scripted(scriptedOptions(512));
    const MandarinG2pwModel model = g2pw(scripted, 512);
    // Of 600 characters 510 fit into 512 places, so index 509 at position 510 is the last usable
    // one. Indexes 510 and 599 are in the text but cut off, and -1 and 600 are outside it; none of
    // these reaches the model.
    const std::vector<std::string> chars(600, "行");
    EXPECT_EQ(model.disambiguate(chars, {-1, 509, 510, 599, 600}), (Chosen{{509, "ㄒㄧㄥˊ"}}));
    ASSERT_EQ(scripted.calls().size(), 1u);
    EXPECT_EQ(scripted.calls()[0].targetPosition, 510);
}

TEST(MandarinG2pwModelTests, HalfAndDoublePrecisionLogitsReadAsSingle) {
    for (const MultiArrayDataType type : std::vector<MultiArrayDataType>{
             MultiArrayDataType::float16, MultiArrayDataType::float32, MultiArrayDataType::float64}) {
        ScriptedG2pwModel scripted(scriptedOptions(8, type));
        // These scores are exact even in half precision, so label 1 must win with 0.5 over 0.25 in
        // each type.
        scripted.setLogits(1, {0.0, 0.5, 0.25});
        EXPECT_EQ(g2pw(scripted, 8).disambiguate({"行"}, {0}), (Chosen{{0, "ㄏㄤˊ"}})) << type.name();
    }
}

TEST(MandarinG2pwModelTests, AModelWithoutLogitsOrThatFailsEndsTheCall) {
    ScriptedG2pwModel::Options options = scriptedOptions(8);
    // The model still answers, but under another output name, so looking up 'logits' fails.
    options.logitsName = "scores";
    const ScriptedG2pwModel renamed(options);
    try {
        g2pw(renamed, 8).disambiguate({"行"}, {0});
        ADD_FAILURE() << "no error";
    } catch (const MandarinG2pwModel::InferenceError& error) {
        EXPECT_EQ(error.errorCase(), MandarinG2pwModel::InferenceError::Case::missingOutput);
        EXPECT_STREQ(error.what(), "g2pW model output 'logits' is missing");
    }

    ScriptedG2pwModel failing(scriptedOptions(8));
    failing.failWith("scripted g2pW failure");
    // The failure passes through to the caller; falling back to the dictionary is left to
    // MandarinG2P.
    EXPECT_THROW(g2pw(failing, 8).disambiguate({"行"}, {0}), std::exception);
}

TEST(MandarinG2pwModelTests, AModelOfAnotherLengthRefusesTheInputs) {
    // The model takes [1, 8] inputs; a pipeline that encodes to 6 fails before the model runs.
    const ScriptedG2pwModel scripted(scriptedOptions(8));
    EXPECT_THROW(g2pw(scripted, 6).disambiguate({"行"}, {0}), std::exception);
    // A null model is refused on construction, not at the first prediction.
    EXPECT_THROW(MandarinG2pwModel(nullptr, g2pwTokenizer(), MandarinPolyphoneCatalog(""), 8),
                 std::invalid_argument);
}

TEST(MandarinG2pwModelTests, CallsFromSeveralThreadsEachGetTheirAnswer) {
    ScriptedG2pwModel scripted(scriptedOptions(8));
    // The two positions favour different labels, so an answer mixed up between concurrent calls
    // would show in the result.
    scripted.setLogits(1, {0, 3, 1});
    scripted.setLogits(2, {0, 1, 3});
    const MandarinG2pwModel model = g2pw(scripted, 8);
    std::vector<Chosen> results(4);
    {
        std::vector<std::jthread> threads;
        for (std::size_t t = 0; t < results.size(); ++t) {
            // The threads share one model instead of copying it. The index t is captured by value
            // because the loop goes on changing it.
            threads.emplace_back([&, t] {
                for (int repeat = 0; repeat < 20; ++repeat) {
                    results[t] = model.disambiguate({"行", "行"}, {0, 1});
                }
            });
        }
    }
    for (const Chosen& result : results) {
        EXPECT_EQ(result, (Chosen{{0, "ㄏㄤˊ"}, {1, "ㄒㄧㄥˊ"}}));
    }
}

} // namespace
} // namespace sonqua
