/*
 * Drives PLDATransform with a scripted PldaRho model and checks batching, input checks, warm-up,
 * cancellation and scoring. Embeddings filled with their own one-based number go in, and the rho
 * rows that come out carry the same number, which reveals any row that was lost or moved. The
 * batch sizes recorded by the models object show which predictions ran, the warm-up included.
 */
#include "Sonqua/Diarizer/Offline/PLDATransform.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/CancellationError.h"
#include "Platform/Log/LogStore.h"
#include "Platform/Testing/LogCapture.h"
#include "Sonqua/Diarizer/Offline/OfflineDiarizationError.h"
#include "tests/Support/ScriptedOfflineDiarizerModels.h"

namespace sonqua {
namespace {

using tamsel::testing::ScriptedOfflineDiarizerModels;

std::vector<std::vector<float>> numberedEmbeddings(std::size_t count) {
    std::vector<std::vector<float>> embeddings;
    for (std::size_t i = 0; i < count; ++i) {
        // Row i is filled with i + 1 instead of i, so that no row is all zeros and could be
        // mistaken for output that was never written.
        embeddings.emplace_back(PLDATransform::embeddingDimension, static_cast<float>(i + 1));
    }
    return embeddings;
}

PLDATransform transformOf(const ScriptedOfflineDiarizerModels& models) {
    return PLDATransform(platform::Model::load(models.bundle("PldaRho")), {1.0, 2.0, 3.0});
}

template <class Work> std::string pldaFailure(Work work) {
    try {
        work();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

TEST(PLDATransformTest, BatchesOfThirtyTwoAfterOneWarmupKeepTheInputOrder) {
    ScriptedOfflineDiarizerModels models;
    const PLDATransform transform = transformOf(models);
    // The type is spelled out because a bare {} would fit both the batch and the single-embedding
    // overload. An empty batch returns at once, without even the warm-up.
    EXPECT_TRUE(transform.transform(std::vector<std::vector<float>>{}).empty());
    EXPECT_TRUE(models.pldaBatchSizes().empty());

    const auto rows = transform.transform(numberedEmbeddings(33));
    // The leading 1 is the warm-up. The 33 embeddings then go out as 32 and 1, and the warm-up is
    // not repeated for the second batch.
    EXPECT_EQ(models.pldaBatchSizes(), (std::vector<std::size_t>{1, 32, 1}));
    ASSERT_EQ(rows.size(), 33u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), PLDATransform::rhoDimension);
        EXPECT_EQ(rows[i].front(), static_cast<double>(i + 1));
    }
    EXPECT_EQ(transform.phiParameters(), (std::vector<double>{1.0, 2.0, 3.0}));
}

TEST(PLDATransformTest, AWrongLengthFailsBeforeTheWarmup) {
    ScriptedOfflineDiarizerModels models;
    const PLDATransform transform = transformOf(models);
    auto embeddings = numberedEmbeddings(3);
    // One wrong row in the middle rejects the whole batch. The two overloads word their message
    // differently, "embeddings" for the batch and "embedding" for the single vector.
    embeddings[1].pop_back();
    EXPECT_EQ(pldaFailure([&] { transform.transform(embeddings); }),
              "Invalid configuration: Expected 256-dim embeddings, got 255");
    EXPECT_EQ(pldaFailure([&] { transform.transform(embeddings[1]); }),
              "Invalid configuration: Expected 256-dim embedding, got 255");
    EXPECT_TRUE(models.pldaBatchSizes().empty());
}

TEST(PLDATransformTest, AFailingWarmupIsLoggedAndTheTransformGoesOn) {
    // The log store is shared by the whole process, so its configuration is kept here and put back
    // before the last check. The minimum level is lowered to debug so that messages of that level
    // are let through too.
    const platform::LogStore::Configuration saved = platform::LogStore::shared().configuration();
    auto debugLog = saved;
    debugLog.minimumType = platform::LogType::debug;
    debugLog.writesFile = false;
    platform::LogStore::shared().setConfiguration(debugLog);
    platform::LogCapture capture;
    ScriptedOfflineDiarizerModels models({.warmupFails = true});
    const auto rho = transformOf(models).transform(numberedEmbeddings(1).front());
    // The only embedding is all ones, so a correct result is 128 ones even though the warm-up
    // failed.
    EXPECT_EQ(rho, std::vector<double>(PLDATransform::rhoDimension, 1.0));
    bool logged = false;
    for (const auto& entry : capture.entries()) {
        logged = logged || (entry.message.starts_with("PLDA warmup skipped due to error: ") &&
                            entry.message.find("scripted warm-up failure") != std::string::npos);
    }
    platform::LogStore::shared().setConfiguration(saved);
    EXPECT_TRUE(logged);
}

TEST(PLDATransformTest, AShortOrStoppedAnswerEndsTheCall) {
    ScriptedOfflineDiarizerModels models({.rhoRowsShort = 1});
    const PLDATransform transform = transformOf(models);
    // Three embeddings need 3 * 128 = 384 values. One row short leaves 256, and the call fails
    // instead of returning two rows.
    EXPECT_EQ(pldaFailure([&] { transform.transform(numberedEmbeddings(3)); }),
              "Processing failed: PldaRho output \"rho\" holds 256 values, expected at least 384");
    std::stop_source stop;
    // The stop is requested before the call, so cancellation ends it even though this model would
    // also answer a row short.
    stop.request_stop();
    EXPECT_THROW(transform.transform(numberedEmbeddings(3), stop.get_token()), platform::CancellationError);
}

TEST(PLDATransformTest, ScoreIsTheCosineOfTwoRhoVectors) {
    const std::vector<double> a(128, 1.0);
    const std::vector<double> minusA(128, -1.0);
    EXPECT_DOUBLE_EQ(PLDATransform::score(a, a), 1.0);
    EXPECT_DOUBLE_EQ(PLDATransform::score(a, minusA), -1.0);
    // A zero vector has no direction, and the score is 0 instead of a division by zero. Vectors of
    // 127 values also score 0, although their cosine would be 1.
    EXPECT_EQ(PLDATransform::score(a, std::vector<double>(128, 0.0)), 0.0);
    EXPECT_EQ(PLDATransform::score(std::vector<double>(127, 1.0), std::vector<double>(127, 1.0)), 0.0);
}

} // namespace
} // namespace sonqua
