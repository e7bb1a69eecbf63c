/*
 * Feeds hand-made embeddings to the clustering stage and compares cluster indices, centroids,
 * speaker names and exported JSON with values worked out by hand. Some checks run the whole stage:
 * embeddingAlong makes the embeddings, preparedWith wraps them in a matching segmentation, and
 * clusterWith runs them with scripted models. Others call static steps directly on small rows,
 * where no model is needed. Embeddings and their assignments are parallel lists matched by
 * position, so much of the checking concerns what happens when the lists differ in length, hold
 * values that are not finite, or name a slot that does not exist.
 */
#include "Sonqua/Diarizer/Offline/OfflineClusteringStage.h"

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/File.h"
#include "Sonqua/Diarizer/Offline/OfflineCentroids.h"
#include "Sonqua/Diarizer/Offline/OfflineEmbeddingsExport.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Support/ScriptedOfflineModelSet.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

using tamsel::testing::ScriptedOfflineDiarizerModels;
using Rows = std::vector<std::vector<double>>;

// An embedding of local speaker `speaker` in window `chunk` pointing along `axis` (with a little of the
// next axis, so that two of one speaker are alike but not equal).
TimedEmbedding embeddingAlong(std::int64_t chunk, std::int64_t speaker, std::size_t axis, float lean = 0.0f) {
    // The axis must stay below 255, because the lean is written one element further on. It must
    // stay below 127 for both values to reach the PLDA features, which are copied from the first
    // 128 elements only.
    TimedEmbedding embedding;
    embedding.chunkIndex = chunk;
    embedding.speakerIndex = speaker;
    // Window 3 starts at 6.0 s and its embedding ends at 11.0 s. The factor 2.0 has to agree with
    // the chunk offsets in preparedWith, or embeddings and segmentation would describe different
    // times.
    embedding.startTime = static_cast<double>(chunk) * 2.0;
    embedding.endTime = embedding.startTime + 5.0;
    embedding.embedding256.assign(256, 0.0f);
    embedding.embedding256[axis] = 1.0f;
    embedding.embedding256[axis + 1] = lean;
    // PLDA features far apart, so that VBx keeps two speakers of a handful of embeddings apart.
    for (std::size_t i = 0; i < 128; ++i) {
        // Axis 0 with a lean of 0.1 gives features of 10 and 1, while axis 2 puts its 10
        // elsewhere. Two embeddings of one speaker are thus 1 apart and two speakers about 14.
        embedding.rho128.push_back(10.0 * embedding.embedding256[i]);
    }
    return embedding;
}

// Windows of 589 frames of local speaker 0, two seconds apart.
PreparedDiarization preparedWith(std::vector<TimedEmbedding> embeddings, std::int64_t chunks) {
    PreparedDiarization prepared;
    prepared.segmentation.numChunks = chunks;
    prepared.segmentation.numFrames = 589;
    prepared.segmentation.numSpeakers = 3;
    prepared.segmentation.frameDuration = 10.0 / 589;
    for (std::int64_t k = 0; k < chunks; ++k) {
        prepared.segmentation.chunkOffsets.push_back(2.0 * static_cast<double>(k));
        // Slot 0 is active in all 589 frames of each window, whatever slots the embeddings name.
        // The two other slots carry no speech.
        prepared.segmentation.speakerWeights.emplace_back(589, std::vector<float>{1, 0, 0});
    }
    prepared.timedEmbeddings = std::move(embeddings);
    return prepared;
}

DiarizationResult clusterWith(const OfflineDiarizerConfig& config, const PreparedDiarization& prepared) {
    // Each call scripts its own models, so nothing carries over from one run to the next.
    ScriptedOfflineDiarizerModels scripted;
    return OfflineClusteringStage(config, tamsel::testing::loadedOfflineModels(scripted),
                                  AppLogger("OfflineDiarizer"))
        .cluster(prepared);
}

TEST(OfflineClusteringStageTest, OneEmbeddingIsClusterZeroInItsSlotOnly) {
    OfflineDiarizerConfig config;
    // The chunk embeddings stay unset unless this is switched on, and the checks below read
    // speaker names from them.
    config.exposeChunkEmbeddings = true;
    const auto prepared = preparedWith({embeddingAlong(1, 2, 0)}, 2);
    const DiarizationResult result = clusterWith(config, prepared);
    ASSERT_TRUE(result.chunkEmbeddings);
    ASSERT_EQ(result.chunkEmbeddings->size(), 1u);
    EXPECT_EQ(result.chunkEmbeddings->front().speakerId, "S1");
    ASSERT_FALSE(result.segments.empty());
    EXPECT_EQ(result.segments.front().speakerId, "S1");
    EXPECT_TRUE(result.timings);

    // The matrix has one row per window and one column per local speaker, and -2 marks a slot
    // without a cluster. The single embedding belongs to window 1, slot 2, so only element [1][2]
    // becomes 0.
    EXPECT_EQ(OfflineClusteringStage::buildChunkAssignments(prepared.segmentation, prepared.timedEmbeddings,
                                                            {0}, 1),
              (std::vector<std::vector<int>>{{-2, -2, -2}, {-2, -2, 0}}));
    // A cluster past the count, or a window past the segmentation, leaves its slot alone.
    EXPECT_EQ(OfflineClusteringStage::buildChunkAssignments(prepared.segmentation, prepared.timedEmbeddings,
                                                            {1}, 1),
              (std::vector<std::vector<int>>{{-2, -2, -2}, {-2, -2, -2}}));
    EXPECT_EQ(OfflineClusteringStage::buildChunkAssignments(prepared.segmentation, {embeddingAlong(5, 0, 0)},
                                                            {0}, 1),
              (std::vector<std::vector<int>>{{-2, -2, -2}, {-2, -2, -2}}));

    // A try block rather than EXPECT_THROW, because the message itself is compared. ADD_FAILURE is
    // needed since a call that returned normally would otherwise pass unnoticed.
    try {
        clusterWith({}, preparedWith({}, 2));
        ADD_FAILURE() << "no error for a preparation without embeddings";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "No speech detected in audio");
    }
}

TEST(OfflineClusteringStageTest, NonFiniteEmbeddingsDoNotTrainButAreAssigned) {
    OfflineDiarizerConfig config;
    config.exposeChunkEmbeddings = true;
    auto infinite = embeddingAlong(4, 0, 2);
    // Set after embeddingAlong has copied the PLDA features, so rho128 stays finite and the
    // embedding is kept out of training by embedding256 alone.
    infinite.embedding256[7] = INFINITY;
    // Windows 0 and 1 hold one speaker along axis 0, windows 2 and 3 another along axis 2. The
    // fifth embedding lies along axis 2 but has the infinite element.
    const auto prepared = preparedWith({embeddingAlong(0, 0, 0), embeddingAlong(1, 0, 0, 0.1f),
                                        embeddingAlong(2, 0, 2), embeddingAlong(3, 0, 2, 0.1f), infinite},
                                       5);
    tamsel::testing::RecognizerLog log("OfflineDiarizer");
    const DiarizationResult result = clusterWith(config, prepared);
    const auto messages = log.messages();
    EXPECT_NE(
        std::find(messages.begin(), messages.end(), "Clustering will use 4/5 embeddings (NaN filtered)"),
        messages.end());
    ASSERT_TRUE(result.chunkEmbeddings);
    ASSERT_EQ(result.chunkEmbeddings->size(), 5u);
    // Only equality is checked between the first four, so the test does not depend on which
    // speaker is numbered first.
    EXPECT_EQ((*result.chunkEmbeddings)[0].speakerId, (*result.chunkEmbeddings)[1].speakerId);
    EXPECT_EQ((*result.chunkEmbeddings)[2].speakerId, (*result.chunkEmbeddings)[3].speakerId);
    EXPECT_NE((*result.chunkEmbeddings)[0].speakerId, (*result.chunkEmbeddings)[2].speakerId);
    EXPECT_TRUE((*result.chunkEmbeddings)[4].speakerId.starts_with("S"));
    // Names are the cluster index plus one, so an embedding left at the -2 marker would read
    // "S-1". This one must get a real cluster although it took no part in training.
    EXPECT_NE((*result.chunkEmbeddings)[4].speakerId, "S-1");

    // When no embedding is finite, all indices come back instead of none, so training is not left
    // with an empty set.
    const auto all = OfflineClusteringStage::selectTrainingEmbeddings({infinite, infinite});
    EXPECT_EQ(all, (std::vector<std::size_t>{0, 1}));
}

TEST(OfflineClusteringStageTest, WindowsAreAssignedOneToOneOnlyWhenTheCountWasNotEnforced) {
    // Two local speakers of window 0 both lie nearest centroid 0.
    const Rows features{{1, 0}, {0.9, 0.1}, {0, 1}};
    // Row 1, (0.9, 0.1), is much closer to (1, 0) than to (0, 1), so its cluster shows whether the
    // one-to-one rule was applied.
    const Rows centroids{{1, 0}, {0, 1}};
    const std::vector<std::int64_t> chunks{0, 0, 1};
    // Rows 0 and 1 share window 0 and may not share a cluster. Row 0 equals centroid 0 and keeps
    // it, which pushes row 1 to cluster 1. Row 2 is alone in window 1 and simply takes its
    // nearest.
    EXPECT_EQ(OfflineClusteringStage::assignEmbeddings(features, centroids, chunks, true, false),
              (std::vector<int>{0, 1, 1}));
    // With the last flag set each row takes its nearest centroid, so two speakers of one window
    // may end up in the same cluster.
    EXPECT_EQ(OfflineClusteringStage::assignEmbeddings(features, centroids, chunks, true, true),
              (std::vector<int>{0, 0, 1}));
    // With a single centroid the second speaker of window 0 has no free cluster left. It shares
    // cluster 0 rather than staying unassigned.
    EXPECT_EQ(OfflineClusteringStage::assignEmbeddings(features, {{1, 0}}, chunks, true, false),
              (std::vector<int>{0, 0, 0}));
    // A tie goes to the lower index.
    EXPECT_EQ(OfflineCentroids::assign({{1, 1}}, centroids), std::vector<int>{0});
    // Even without centroids each row gets index 0, so callers receive one index per row.
    EXPECT_EQ(OfflineCentroids::assign({{1, 1}}, {}), std::vector<int>{0});
}

TEST(OfflineClusteringStageTest, CentroidsFollowVBxOrFallBackToTheInitialClusters) {
    const Rows training{{1, 0}, {3, 0}, {0, 2}};
    const std::vector<int> initial{0, 0, 1};
    // Cluster 0 is the mean of (1, 0) and (3, 0), and cluster 1 is its only member (0, 2).
    const Rows means{{2, 0}, {0, 2}};
    // An output without gamma or pi has nothing to weight by, so the initial clusters decide.
    EXPECT_EQ(OfflineCentroids::compute(training, VBxOutput(), initial), means);
    VBxOutput faded;
    faded.gamma = {{1, 0}, {1, 0}, {0, 1}};
    // Both weights are too small to count as active. Dropping the two clusters would leave no
    // centroid at all, yet two are still expected.
    faded.pi = {1e-7, 1e-8};
    EXPECT_EQ(OfflineCentroids::compute(training, faded, initial), means);

    VBxOutput weighted;
    weighted.gamma = {{0.5, 0.5}, {1, 0}, {0, 1}};
    weighted.pi = {0.6, 0.4};
    // Centroids are means weighted by gamma. Cluster 0 has weights 0.5, 1 and 0, which gives x =
    // (0.5 * 1 + 1 * 3) / 1.5, about 2.33. Cluster 1 has 0.5, 0 and 1, which gives (0.5 / 1.5, 2 /
    // 1.5). The values of pi do not enter the mean.
    const Rows expected{{(0.5 * 1 + 3) / 1.5, 0}, {0.5 / 1.5, 2 / 1.5}};
    const Rows centroids = OfflineCentroids::compute(training, weighted, initial);
    ASSERT_EQ(centroids.size(), 2u);
    for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_NEAR(centroids[c][0], expected[c][0], 1e-12);
        EXPECT_NEAR(centroids[c][1], expected[c][1], 1e-12);
    }
    VBxOutput adjusted;
    // Adjusted centroids are passed through unchanged. (7, 7) matches no training row and there is
    // one centroid for two initial clusters, so any recomputation would show.
    adjusted.wasAdjusted = true;
    adjusted.centroids = {{7, 7}};
    EXPECT_EQ(OfflineCentroids::compute(training, adjusted, initial), adjusted.centroids);
    // The fallback puts all training rows in one cluster: (1 + 3 + 0) / 3 and (0 + 0 + 2) / 3.
    const Rows mean = OfflineCentroids::fallback(training);
    ASSERT_EQ(mean.size(), 1u);
    EXPECT_NEAR(mean[0][0], 4.0 / 3, 1e-12);
    EXPECT_NEAR(mean[0][1], 2.0 / 3, 1e-12);
}

TEST(OfflineClusteringStageTest, ChunkEmbeddingsNameTheirClusterAndOnlyWhenAskedFor) {
    const auto embeddings = std::vector<TimedEmbedding>{embeddingAlong(0, 1, 0)};
    const AppLogger logger("OfflineDiarizer");
    // Cluster 2 becomes "S3" because names count from one, while speakerIndex remains the local
    // slot within the window.
    const auto named = OfflineClusteringStage::buildPublicChunkEmbeddings(embeddings, {2}, logger);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].speakerId, "S3");
    EXPECT_EQ(named[0].speakerIndex, 1);
    EXPECT_EQ(named[0].embedding256, embeddings[0].embedding256);
    // Opened only after the successful call, because the complete list of messages is compared
    // below.
    tamsel::testing::RecognizerLog log("OfflineDiarizer");
    // Lists of different length cannot be paired by position, so the result is empty and the
    // mismatch is logged instead of thrown.
    EXPECT_TRUE(OfflineClusteringStage::buildPublicChunkEmbeddings(embeddings, {}, logger).empty());
    EXPECT_EQ(
        log.messages(),
        std::vector<std::string>{"buildPublicChunkEmbeddings: timedEmbeddings.count (1) != assignments.count "
                                 "(0); chunkEmbeddings will be empty"});
    EXPECT_FALSE(clusterWith({}, preparedWith({embeddingAlong(0, 0, 0)}, 1)).chunkEmbeddings);
}

TEST(OfflineClusteringStageTest, TheExportIsCompactOrderedAndPrivate) {
    auto first = embeddingAlong(0, 1, 0);
    // Two values keep the expected text short. NaN has no JSON form and is written as null, and
    // 0.1f must appear as 0.1 rather than with the extra digits it has as a double.
    first.embedding256 = {0.1f, NAN};
    first.rho128 = {0.5};
    first.startFrame = 3;
    first.endFrame = 9;
    // There are two embeddings but one assignment, so the second is exported with cluster -1
    // instead of being left out.
    const std::string encoded = OfflineEmbeddingsExport::encode({first, first}, {4});
    EXPECT_EQ(encoded, R"([{"chunkIndex":0,"speakerIndex":1,"startFrame":3,"endFrame":9,"startTime":0.0,)"
                       R"("endTime":5.0,"embedding256":[0.1,null],"rho128":[0.5],"cluster":4},)"
                       R"({"chunkIndex":0,"speakerIndex":1,"startFrame":3,"endFrame":9,"startTime":0.0,)"
                       R"("endTime":5.0,"embedding256":[0.1,null],"rho128":[0.5],"cluster":-1}])");

    tamsel::testing::TemporaryDirectory folder;
    OfflineDiarizerConfig config;
    // Setting the path is what makes the clustering run write the file.
    config.exportSettings.embeddingsPath = (folder.path() / "embeddings.json").string();
    clusterWith(config, preparedWith({embeddingAlong(0, 0, 0)}, 1));
    struct stat status {};
    ASSERT_EQ(::stat(config.exportSettings.embeddingsPath->c_str(), &status), 0);
    // The mask removes the file type bits. What remains must be read and write for the owner only,
    // since voice embeddings are personal data.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_TRUE(
        platform::readFile(*config.exportSettings.embeddingsPath).starts_with(R"([{"chunkIndex":0,)"));

    // The parent folder is not created on demand, and the failed write reaches the caller instead
    // of being swallowed.
    config.exportSettings.embeddingsPath = (folder.path() / "missing" / "embeddings.json").string();
    EXPECT_THROW(clusterWith(config, preparedWith({embeddingAlong(0, 0, 0)}, 1)), platform::FileError);
}

} // namespace
} // namespace sonqua
