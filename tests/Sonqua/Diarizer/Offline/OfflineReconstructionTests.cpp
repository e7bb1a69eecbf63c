/*
 * Covers the way from segmentation windows and cluster assignments to the final list of speaker
 * segments. Windows that overlap in time vote per frame: their active speakers set how many
 * speakers a frame has, and their clusters decide which ones. Frames are then joined into
 * segments, merged over small gaps, stripped of short pieces and, if configured, of overlaps.
 * Frames that have a speaker but no cluster votes form zero-vote runs, which can be embedded again
 * and given to the nearest centroid. Most steps are tested alone with a few frames, and the whole
 * path is run through buildSegments.
 */
#include "Sonqua/Diarizer/Offline/OfflineReconstruction.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Diarizer/Offline/FrameSpeakerVotes.h"
#include "Sonqua/Diarizer/Offline/ZeroVoteReembedder.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"

namespace sonqua {
namespace {

// Speaker, start, end and quality of each segment.
struct SegmentView {
    std::string speaker;
    float start;
    float end;
    float quality;

    // Equality is exact, floats included, so the expected times must be what the code computes in
    // float. The stream operator lets a failed comparison print readable segments.
    friend bool operator==(const SegmentView&, const SegmentView&) = default;
    friend std::ostream& operator<<(std::ostream& out, const SegmentView& view) {
        return out << view.speaker << " " << view.start << "-" << view.end << " q" << view.quality;
    }
};

std::vector<SegmentView> viewsOf(const std::vector<TimedSpeakerSegment>& segments) {
    std::vector<SegmentView> views;
    for (const auto& segment : segments) {
        views.push_back(
            {segment.speakerId, segment.startTimeSeconds, segment.endTimeSeconds, segment.qualityScore});
    }
    return views;
}

// The embedding is left empty, as the tests that use this helper look only at speaker, times and
// quality.
TimedSpeakerSegment segmentOf(const std::string& speaker, float start, float end, float quality = 1.0f) {
    return TimedSpeakerSegment(speaker, {}, start, end, quality);
}

// One window per offset, each of `frames` frames of `frameDuration`, with the weights `weightOf` gives.
SegmentationOutput
windowsOf(const std::vector<double>& offsets, std::size_t frames, double frameDuration,
          const std::function<std::vector<float>(std::size_t window, std::size_t frame)>& weightOf) {
    SegmentationOutput output;
    output.numChunks = static_cast<std::int64_t>(offsets.size());
    output.numFrames = static_cast<std::int64_t>(frames);
    // The speaker count is fixed, so the weight callbacks return three values for each frame.
    output.numSpeakers = 3;
    output.frameDuration = frameDuration;
    output.chunkOffsets = offsets;
    for (std::size_t k = 0; k < offsets.size(); ++k) {
        output.speakerWeights.emplace_back();
        for (std::size_t f = 0; f < frames; ++f) {
            output.speakerWeights.back().push_back(weightOf(k, f));
        }
    }
    return output;
}

TEST(OfflineReconstructionTest, OneSpeakerEverywhereIsOneSegmentOverTheWholeTimeline) {
    // Three windows of 10 × 0.1 s start half a second apart and together cover 0 to 2 s. Seams
    // between them must not split the segment. Cluster 0 is shown as "S1", so speaker names count
    // from one.
    const auto segmentation = windowsOf({0.0, 0.5, 1.0}, 10, 0.1, [](std::size_t, std::size_t) {
        return std::vector<float>{1, 0, 0};
    });
    const auto segments = OfflineReconstruction({}).buildSegments(
        segmentation, {{0, -2, -2}, {0, -2, -2}, {0, -2, -2}}, {{1.0, 0.0}});
    EXPECT_EQ(viewsOf(segments), (std::vector<SegmentView>{{"S1", 0.0f, 2.0f, 1.0f}}));
    // The centroid is given in double and comes back as the segment's float embedding.
    EXPECT_EQ(segments[0].embedding, (std::vector<float>{1.0f, 0.0f}));
    EXPECT_TRUE(OfflineReconstruction({}).buildSegments(SegmentationOutput(), {}, {}).empty());
}

TEST(OfflineReconstructionTest, SegmentsFromOneStartComeInIncreasingClusterOrder) {
    // Local speaker 0 (cluster 1) stops after 1.5 s, local speaker 1 (cluster 0) talks for 3 s: cluster 1's
    // segment is finished first.
    const auto segmentation = windowsOf({0.0}, 30, 0.1, [](std::size_t, std::size_t f) {
        return std::vector<float>{f < 15 ? 1.0f : 0.0f, 1.0f, 0.0f};
    });
    OfflineDiarizerConfig overlapping;
    // The two speakers overlap from 0 to 1.5 s. Exclusive segments would cut that overlap, so the
    // option is off to keep both and leave only their order to check.
    overlapping.postProcessing.exclusiveSegments = false;
    EXPECT_EQ(
        viewsOf(
            OfflineReconstruction(overlapping).buildSegments(segmentation, {{1, 0, -2}}, {{1, 0}, {0, 1}})),
        (std::vector<SegmentView>{{"S1", 0, 3.0f, 1.0f}, {"S2", 0, 1.5f, 1.0f}}));
}

TEST(OfflineReconstructionTest, AFramesSpeakerCountIsItsVisitsMeanRoundedHalfToEven) {
    struct Case {
        std::vector<float> activeSpeakers;
        int expected;
    };
    // The means are 1.6, 1.5, 1.5, 0.5 and none at all. 1.5 rounds to the even 2, and 0.5 to the
    // even 0, so a frame that only half of its visits find active counts as silent.
    const std::vector<Case> cases{{{1, 1, 2, 2, 2}, 2}, {{1, 2}, 2}, {{1, 1, 2, 2}, 2}, {{0, 1}, 0}, {{}, 0}};
    for (const auto& row : cases) {
        FrameSpeakerVotes votes(1, 3);
        for (const float active : row.activeSpeakers) {
            std::vector<float> weights(3, 0.0f);
            // Turns a count into weights: with 2, the first two of the three local speakers are
            // active.
            std::fill_n(weights.begin(), static_cast<std::size_t>(active), 1.0f);
            votes.addWindowFrame(0, weights, {0, 1, 2});
        }
        EXPECT_EQ(votes.speakerCounts(3), std::vector<int>{row.expected}) << row.activeSpeakers.size();
    }
}

TEST(OfflineReconstructionTest, EqualVotesAndNoVotesGoToTheLowerCluster) {
    FrameSpeakerVotes tie(2, 2);
    // Cluster 1 votes first and cluster 0 second with the same weight, so the result cannot depend
    // on the order of the votes.
    tie.addWindowFrame(0, {1, 0, 0}, {1, -2, -2});
    tie.addWindowFrame(0, {1, 0, 0}, {0, -2, -2});
    // A local speaker without a cluster (negative) votes for none.
    tie.addWindowFrame(1, {1, 0, 0}, {-1, 0, 1});
    const auto counts = tie.speakerCounts(3);
    // Frame 1 still counts one speaker although nobody voted for a cluster. Its sums are all zero,
    // and the tie goes to cluster 0. Frames like this are what the zero-vote runs below consist
    // of.
    EXPECT_EQ(counts, (std::vector<int>{1, 1}));
    EXPECT_EQ(tie.frameClusters(counts), (std::vector<std::vector<int>>{{0}, {0}}));
    EXPECT_EQ(tie.activationSums()[1], (std::vector<double>{0, 0}));
}

TEST(OfflineReconstructionTest, NeighboursOfOneSpeakerMergeAcrossSmallGaps) {
    // The input is out of order, so merging has to sort first. The gap from 5.0 to 5.05 s is below
    // the limit of 0.1 s.
    const auto merged = OfflineReconstruction::mergeSegments(
        {segmentOf("S1", 5.05f, 8.0f, 0.5f), segmentOf("S1", 0.0f, 5.0f)}, 0.1);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].startTimeSeconds, 0.0f);
    EXPECT_EQ(merged[0].endTimeSeconds, 8.0f);
    const double first = 5.0;
    const double second = 8.0 - static_cast<double>(5.05f);
    // Quality is averaged by duration: (5 × 1 + 2.95 × 0.5) / 7.95, about 0.81. The merged
    // segment's gap does not count as time.
    EXPECT_FLOAT_EQ(merged[0].qualityScore, static_cast<float>((first + 0.5 * second) / (first + second)));

    // The two S1 segments are just as close as before, but S2 starts between them, so nothing is
    // merged.
    const auto apart = OfflineReconstruction::mergeSegments(
        {segmentOf("S1", 0.0f, 5.0f), segmentOf("S2", 5.02f, 6.0f), segmentOf("S1", 5.05f, 8.0f)}, 0.1);
    EXPECT_EQ(apart.size(), 3u);
}

TEST(OfflineReconstructionTest, ExclusiveSegmentsGiveTheOverlapToTheEarlierOne) {
    const OfflineReconstruction reconstruction({});
    // S2 loses the second from 4 to 5 and keeps 5 of its 6 s, and its quality shrinks in the same
    // ratio to 5/6.
    EXPECT_EQ(viewsOf(reconstruction.excludeOverlaps({segmentOf("S1", 0, 5), segmentOf("S2", 4, 10)})),
              (std::vector<SegmentView>{{"S1", 0, 5, 1.0f}, {"S2", 5, 10, 5.0f / 6.0f}}));
    // Here only 0.5 s of S2 is left after the cut, which is too short to keep, so it vanishes.
    EXPECT_EQ(viewsOf(reconstruction.excludeOverlaps({segmentOf("S1", 0, 5), segmentOf("S2", 4, 5.5f)})),
              (std::vector<SegmentView>{{"S1", 0, 5, 1.0f}}));
    // Short segments go first, and only with exclusive segments do overlaps.
    OfflineDiarizerConfig overlapping;
    overlapping.postProcessing.exclusiveSegments = false;
    EXPECT_EQ(
        viewsOf(OfflineReconstruction(overlapping)
                    .sanitize({segmentOf("S2", 4, 10), segmentOf("S1", 0, 5), segmentOf("S3", 6, 6.5f)})),
        (std::vector<SegmentView>{{"S1", 0, 5, 1.0f}, {"S2", 4, 10, 1.0f}}));
}

TEST(OfflineReconstructionTest, ZeroVoteRunsAreFoundByTheirLength) {
    const std::vector<std::vector<double>> sums(9, std::vector<double>{0, 0});
    const std::vector<int> counts{1, 1, 1, 0, 1, 1, 1, 1, 1};
    // Frame 3 has no speaker and splits the run. Frames 0 to 2 make 0.3 s, below the 0.4 s
    // minimum; frames 4 to 8 make 0.5 s. Ends are exclusive, hence {4, 9}.
    EXPECT_EQ(ZeroVoteReembedder::detectRuns(counts, sums, 0.1, 0.4),
              (std::vector<std::pair<std::size_t, std::size_t>>{{4, 9}}));
    auto voted = sums;
    // One vote for any cluster takes frame 6 out of the run. The two pieces beside it last exactly
    // 0.2 s and are kept, so the minimum itself is long enough.
    voted[6][1] = 0.5;
    EXPECT_EQ(ZeroVoteReembedder::detectRuns(counts, voted, 0.1, 0.2),
              (std::vector<std::pair<std::size_t, std::size_t>>{{0, 3}, {4, 6}, {7, 9}}));
    // A frame duration of zero gives no lengths to compare, and the answer is no runs.
    EXPECT_TRUE(ZeroVoteReembedder::detectRuns(counts, sums, 0, 0.4).empty());
}

TEST(OfflineReconstructionTest, ZeroVoteAssignmentIsTheNearestCentroidByCosine) {
    const auto assigned = ZeroVoteReembedder::assignment({1, 0}, {{0, 1}, {1, 0}});
    ASSERT_TRUE(assigned);
    EXPECT_EQ(assigned->clusterIndex, 1u);
    EXPECT_EQ(assigned->cosines, (std::vector<double>{0, 1}));
    // One unusable centroid refuses the whole assignment, even though the other could be compared.
    // A NaN, a different dimension and an empty embedding are refused too.
    EXPECT_FALSE(ZeroVoteReembedder::assignment({1, 0}, {{0, 1}, {0, 0}}));
    EXPECT_FALSE(ZeroVoteReembedder::assignment({1, NAN}, {{0, 1}}));
    EXPECT_FALSE(ZeroVoteReembedder::assignment({1, 0}, {{0, 1, 0}}));
    EXPECT_FALSE(ZeroVoteReembedder::assignment({}, {{0, 1}}));
}

TEST(OfflineReconstructionTest, ZeroVoteRunsLongEnoughAreEmbeddedAgain) {
    OfflineDiarizerConfig config;
    config.zeroVoteReembed.enabled = true;
    config.embedding.minSegmentDurationSeconds = 0.1;
    // Local speaker 0 (cluster 0) talks in frames 0-24; local speaker 2, without a cluster, after `from`.
    const auto windowFrom = [](std::size_t from) {
        // The window lasts 50 × 0.02 = 1 s. Local speaker 2 maps to -2, so its frames count a
        // speaker but give no cluster a vote.
        return windowsOf({0.0}, 50, 0.02, [from](std::size_t, std::size_t f) {
            return f < 25 ? std::vector<float>{1, 0, 0} : std::vector<float>{0, 0, f >= from ? 1.0f : 0.0f};
        });
    };
    const std::vector<std::vector<int>> clusters{{0, 1, -2}};
    const std::vector<std::vector<double>> centroids{{1, 0}, {0, 1}};
    std::vector<std::pair<double, double>> spans;
    const auto embedder = [&spans](double start, double end) -> std::optional<std::vector<float>> {
        spans.emplace_back(start, end);
        // The same direction as the second centroid, so a run that is embedded goes to cluster 1,
        // shown as "S2". Recording the spans shows whether the embedder was called and with which
        // times.
        return std::vector<float>{0, 1};
    };
    tamsel::testing::RecognizerLog log("OfflineReconstruction");
    // The assigned run changes speaker but gains no votes, so its quality stays 0.
    EXPECT_EQ(
        viewsOf(OfflineReconstruction(config).buildSegments(windowFrom(25), clusters, centroids, embedder)),
        (std::vector<SegmentView>{{"S1", 0, 0.5f, 1.0f}, {"S2", 0.5f, 1.0f, 0.0f}}));
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_NEAR(spans[0].first, 0.5, 1e-9);
    EXPECT_NEAR(spans[0].second, 1.0, 1e-9);
    auto messages = log.messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "Zero-vote re-embed [0.50s–1.00s]: assigned S2 (cosines [0.000, 1.000])"),
              messages.end());

    // 0.3 s of zero votes is too short to embed: the tie-break cluster 0 keeps it.
    spans.clear();
    // Starting at frame 35 puts the run at 0.7 s. Nobody speaks from 0.5 to 0.7 s, and that gap
    // keeps the two S1 segments apart.
    EXPECT_EQ(
        viewsOf(OfflineReconstruction(config).buildSegments(windowFrom(35), clusters, centroids, embedder)),
        (std::vector<SegmentView>{{"S1", 0, 0.5f, 1.0f}, {"S1", 0.7f, 1.0f, 0.0f}}));
    EXPECT_TRUE(spans.empty());

    const auto failing = [](double, double) -> std::optional<std::vector<float>> { return std::nullopt; };
    // Without an embedding the run stays with cluster 0 and joins the speech before it. Half of
    // the frames have full votes and half have none, so the quality is 0.5.
    EXPECT_EQ(
        viewsOf(OfflineReconstruction(config).buildSegments(windowFrom(25), clusters, centroids, failing)),
        (std::vector<SegmentView>{{"S1", 0, 1.0f, 0.5f}}));
    messages = log.messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "Zero-vote re-embed [0.50s–1.00s]: embedding failed; keeping tie-break assignment"),
              messages.end());
}

TEST(OfflineReconstructionTest, TheSpeakerDatabaseAveragesEachSpeakersEmbeddings) {
    // S1's two embeddings are averaged per component: (1 + 3) / 2 = 2 and (1 + 5) / 2 = 3. They
    // need not be neighbours, and a single embedding comes back unchanged.
    const auto database = OfflineReconstruction::buildSpeakerDatabase(
        {TimedSpeakerSegment("S1", {1, 1}, 0, 1, 1), TimedSpeakerSegment("S2", {7, 7}, 1, 2, 1),
         TimedSpeakerSegment("S1", {3, 5}, 2, 3, 1)});
    EXPECT_EQ(database, (std::map<std::string, std::vector<float>>{{"S1", {2, 3}}, {"S2", {7, 7}}}));
}

} // namespace
} // namespace sonqua
