/*
 * Pins down the limits, order and exact wording of the configuration checks, the sample counts
 * derived from a configuration, and the counting helpers of the clustering output. Most of it is a
 * table: each entry edits a fresh copy of the defaults through changed(), and validation() turns
 * the outcome into text that can be compared. The messages are part of what is tested, so
 * rewording one or moving a check ahead of another breaks a case here.
 */
#include "Sonqua/Diarizer/Offline/OfflineDiarizerConfig.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Diarizer/Offline/OfflineDiarizationError.h"
#include "Sonqua/Diarizer/Offline/VBxOutput.h"

namespace sonqua {
namespace {

using Config = OfflineDiarizerConfig;

// The description of the error validate() throws, or "valid".
std::string validation(const Config& config) {
    // Only OfflineDiarizationError is turned into text. An exception of another type escapes and
    // fails the test, so the error type is checked along with the message.
    try {
        config.validate();
    } catch (const OfflineDiarizationError& error) {
        return error.what();
    }
    return "valid";
}

Config changed(const std::function<void(Config&)>& change) {
    // Each change works on its own copy, so cases cannot influence each other. The change gets the
    // whole object and may replace it, as the withSpeakers case does.
    Config config = Config::defaultConfig();
    change(config);
    return config;
}

TEST(OfflineDiarizerConfigTest, TheDefaultsAndTheFlatFormOfThemAreValid) {
    const Config config = Config::defaultConfig();
    EXPECT_EQ(validation(config), "valid");
    // 10 s at 16000 samples per second make 160000 samples, and a step ratio of 0.2 gives 32000,
    // or 2 s.
    EXPECT_EQ(config.samplesPerWindow(), 160000);
    EXPECT_EQ(config.samplesPerStep(), 32000);
    const Config flat = Config::flat(0.6, 0.07, 0.8, 10.0, 16000, 0.2, 32, true, Config::NoSkip{}, 1.0, 0.1,
                                     true, 0.5f, 0.5f, 0.0, 0.0, 20, 0.0001);
    // The flat form takes its values by position, and many neighbours convert into each other
    // silently. Comparing against the defaults catches two differing values that were swapped.
    EXPECT_EQ(flat, config);
    EXPECT_EQ(validation(flat), "valid");
}

TEST(OfflineDiarizerConfigTest, ValidationMessagesInOrder) {
    struct Case {
        std::function<void(Config&)> change;
        std::string description;
    };
    // Comparisons with NaN are false, so a check written as "at most 0 or above 2" would let it
    // through. The range has to be tested as one that must hold.
    const double nan = std::nan("");
    // Limits are tested on both sides where they are inclusive: a threshold of 2 passes and
    // 2.0000001 fails. A window of 1e15 s would be 1.6e19 samples, more than a signed 64-bit
    // integer can hold (about 9.2e18), so it is refused as too large and not merely as infinite.
    // Numbers in messages keep a decimal part, such as "0.0", and are not shortened to an exponent
    // at 1e15.
    const std::vector<Case> cases{
        {[](Config& c) { c.setClusteringThreshold(2); }, "valid"},
        {[](Config& c) { c.setClusteringThreshold(2.0000001); },
         "Invalid configuration: clustering.threshold must be within (0, 2], got 2.0000001"},
        {[](Config& c) { c.setClusteringThreshold(0); },
         "Invalid configuration: clustering.threshold must be within (0, 2], got 0.0"},
        {[nan](Config& c) { c.setClusteringThreshold(nan); },
         "Invalid configuration: clustering.threshold must be within (0, 2], got nan"},
        {[](Config& c) { c.setFa(0); },
         "Invalid configuration: clustering warm-start Fa/Fb must be positive (Fa=0.0, Fb=0.8)"},
        {[](Config& c) { c.setWindowDuration(-1); },
         "Invalid configuration: segmentation.windowDurationSeconds must be positive, got -1.0"},
        {[](Config& c) { c.setWindowDuration(std::numeric_limits<double>::infinity()); },
         "Invalid configuration: segmentation.windowDurationSeconds is too large, got inf"},
        {[](Config& c) { c.setWindowDuration(1e15); },
         "Invalid configuration: segmentation.windowDurationSeconds is too large, got 1000000000000000.0"},
        {[](Config& c) { c.setSampleRate(0); }, "Invalid configuration: sampleRate must be positive"},
        {[](Config& c) { c.setSegmentationStepRatio(1); }, "valid"},
        {[](Config& c) { c.setSegmentationStepRatio(0); },
         "Invalid configuration: segmentation.stepRatio must be within (0, 1], got 0.0"},
        {[](Config& c) { c.setEmbeddingBatchSize(32); }, "valid"},
        {[](Config& c) { c.setEmbeddingBatchSize(33); },
         "Invalid batch size: embeddingBatchSize must be <= 32 to fit PLDA batch limits"},
        {[](Config& c) { c.setEmbeddingBatchSize(0); }, "Invalid batch size: embeddingBatchSize must be > 0"},
        {[](Config& c) {
             // Two values are wrong at once, and only the threshold is reported: the clustering
             // check runs before the batch size check and the first failure ends validation.
             c.setEmbeddingBatchSize(0);
             c.setClusteringThreshold(3);
         },
         "Invalid configuration: clustering.threshold must be within (0, 2], got 3.0"},
        {[](Config& c) { c.setMaxVBxIterations(0); },
         "Invalid configuration: maxVBxIterations must be > 0, got 0"},
        {[](Config& c) { c.setConvergenceTolerance(0); },
         "Invalid configuration: convergenceTolerance must be positive"},
        {[](Config& c) { c.setMinSegmentDuration(-0.5); },
         "Invalid configuration: embedding.minSegmentDuration must be >= 0"},
        {[](Config& c) { c.setMinGapDuration(-0.5); }, "Invalid configuration: minGapDuration must be >= 0"},
        {[](Config& c) { c.zeroVoteReembed.minDurationSeconds = -1; },
         "Invalid configuration: zeroVoteReembed.minDurationSeconds must be >= 0, got -1.0"},
        {[](Config& c) { c.setSegmentationMinDurationOn(-1); },
         "Invalid configuration: segmentation.minDurationOn must be >= 0"},
        {[](Config& c) { c.setSegmentationMinDurationOff(-1); },
         "Invalid configuration: segmentation.minDurationOff must be >= 0"},
        {[](Config& c) { c.setSpeechOnsetThreshold(1.5f); },
         "Invalid configuration: speechOnsetThreshold must be within [0, 1], got 1.5"},
        {[](Config& c) { c.setSpeechOnsetThreshold(0.4f); },
         "Invalid configuration: speechOffsetThreshold must be within [0, speechOnsetThreshold], got 0.5"},
        // Left unchecked: speaker counts, the skip threshold, the export path.
        {[](Config& c) { c = c.withSpeakers(5, 2); }, "valid"},
        {[](Config& c) { c.setEmbeddingSkipStrategy(Config::MaskSimilarity{-3}); }, "valid"},
    };
    for (const Case& item : cases) {
        // Some limits depend on another field. Lowering the onset to 0.4 leaves the default offset
        // of 0.5 above it, so the message is about the offset although the onset was changed.
        EXPECT_EQ(validation(changed(item.change)), item.description);
    }
}

TEST(OfflineDiarizerConfigTest, SpeakerCountCopiesAndDerivedSampleCounts) {
    // The first call sets an exact count of 5. The second replaces it with a range, so no exact
    // count may be left beside the bounds.
    const Config bounded = Config::defaultConfig().withSpeakers(5).withSpeakers(2, 4);
    EXPECT_EQ(bounded.clustering.minSpeakers, 2);
    EXPECT_EQ(bounded.clustering.maxSpeakers, 4);
    EXPECT_FALSE(bounded.clustering.numSpeakers);
    // Going the other way, an exact count clears the bounds.
    const Config exact = bounded.withSpeakers(3);
    EXPECT_EQ(exact.clustering.numSpeakers, 3);
    EXPECT_FALSE(exact.clustering.minSpeakers);
    // Asking for an exact count does not switch this setting off in the configuration.
    EXPECT_TRUE(exact.clustering.constrainedAssignment);

    // 0.001 s at 16000 samples per second are 16 samples. A tenth of that is 1.6, which is cut to
    // 1.
    const Config tiny = changed([](Config& c) {
        c.setWindowDuration(0.001);
        c.setSegmentationStepRatio(0.1);
    });
    EXPECT_EQ(tiny.samplesPerWindow(), 16);
    EXPECT_EQ(tiny.samplesPerStep(), 1);
    // Validation is not called here, so samplesPerWindow must itself refuse a value that does not
    // fit. Converting such a double to an integer is undefined behaviour in C++.
    EXPECT_THROW(changed([](Config& c) { c.setWindowDuration(1e300); }).samplesPerWindow(),
                 OfflineDiarizationError);
}

TEST(OfflineDiarizationErrorTest, DescriptionsArePrefixAndDetail) {
    EXPECT_STREQ(OfflineDiarizationError::noSpeechDetected().what(), "No speech detected in audio");
    EXPECT_STREQ(OfflineDiarizationError::modelNotLoaded("FBank").what(), "Model not loaded: FBank");
    EXPECT_STREQ(OfflineDiarizationError::processingFailed("x").what(), "Processing failed: x");
    EXPECT_STREQ(OfflineDiarizationError::exportFailed("y").what(), "Failed to export data: y");
    // detail() returns the bare text, while what() puts the prefix of the error kind before it.
    EXPECT_EQ(OfflineDiarizationError::invalidBatchSize("z").detail(), "z");
}

TEST(VBxOutputTest, ActiveAndAssignedClusterCounts) {
    VBxOutput output;
    output.numClusters = 3;
    // Without pi or gamma there is nothing to count from, and both helpers answer numClusters.
    EXPECT_EQ(output.activeClusterCount(), 3);
    EXPECT_EQ(output.assignedClusterCount(), 3);
    // A weight of 1e-9 is too small to count as active, leaving two.
    output.pi = {0.5, 0.5, 1e-9};
    EXPECT_EQ(output.activeClusterCount(), 2);
    // Neither NaN nor exactly 1e-7 counts, so only the 0.5 is left.
    output.pi = {0.5, std::nan(""), 1e-7};
    EXPECT_EQ(output.activeClusterCount(), 1);
    // Each row votes for its largest entry: cluster 1, then cluster 0, then a tie. Whichever way
    // the tie goes, two distinct clusters are used.
    output.gamma = {{0.2, 0.8}, {0.9, 0.1}, {0.5, 0.5}};
    EXPECT_EQ(output.assignedClusterCount(), 2);
    // The last row picks cluster 1. The other cluster counted must come from the empty row or the
    // one with NaN, so such rows do not upset the count.
    output.gamma = {{}, {std::nan(""), 0.3}, {0.1, 0.9}};
    EXPECT_EQ(output.assignedClusterCount(), 2);
    // Rows without values still give a count of one, not zero.
    output.gamma = {{}, {}};
    EXPECT_EQ(output.assignedClusterCount(), 1);
}

} // namespace
} // namespace sonqua
