#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace sonqua {

// The offline diarizer's settings in seven groups, each with its named preset. Nothing is checked when a
// value is made; validate() checks the whole before a diarization runs.
struct OfflineDiarizerConfig {
    struct Segmentation {
        // Seconds of one analysis window.
        double windowDurationSeconds;
        int sampleRate;
        // Reconstruction drops shorter segments (with the embedding group's minimum).
        double minDurationOn;
        // Reconstruction merges one speaker's segments across shorter gaps (with post-processing's gap).
        double minDurationOff;
        // Hop between window starts, as a fraction of a window.
        double stepRatio;
        float speechOnsetThreshold;
        // Never above the onset threshold; no stage reads it.
        float speechOffsetThreshold;

        static Segmentation community() { return {10.0, 16000, 0.0, 0.0, 0.2, 0.5f, 0.5f}; }
        friend bool operator==(const Segmentation&, const Segmentation&) = default;
    };

    // Reuse a local speaker's embedding when its mask's cosine similarity to the previous one is at least
    // `threshold`.
    struct MaskSimilarity {
        float threshold;
        friend bool operator==(const MaskSimilarity&, const MaskSimilarity&) = default;
    };
    // Always compute the embedding.
    struct NoSkip {
        friend bool operator==(const NoSkip&, const NoSkip&) = default;
    };
    using EmbeddingSkipStrategy = std::variant<MaskSimilarity, NoSkip>;

    struct Embedding {
        // Model batches of embedding extraction and PLDA: 1 to 32.
        int batchSize;
        // Frames with two or more active local speakers leave a speaker's mask.
        bool excludeOverlap;
        double minSegmentDurationSeconds;
        EmbeddingSkipStrategy skipStrategy;

        static Embedding community() { return {32, true, 1.0, NoSkip{}}; }
        friend bool operator==(const Embedding&, const Embedding&) = default;
    };

    struct Clustering {
        // Cut height of the agglomerative clustering, a distance between unit vectors: (0, 2].
        double threshold;
        // VBx's acoustic scaling and speaker regularisation.
        double warmStartFa;
        double warmStartFb;
        std::optional<int> minSpeakers = std::nullopt;
        std::optional<int> maxSpeakers = std::nullopt;
        std::optional<int> numSpeakers = std::nullopt;
        // Embeddings may be assigned to centroids one-to-one per window, in place of the nearest centroid.
        bool constrainedAssignment = true;

        static Clustering community() { return {0.6, 0.07, 0.8}; }
        friend bool operator==(const Clustering&, const Clustering&) = default;
    };

    struct VBx {
        int maxIterations;
        // VBx stops once the ELBO changes by less than this.
        double convergenceTolerance;

        static VBx community() { return {20, 0.0001}; }
        friend bool operator==(const VBx&, const VBx&) = default;
    };

    struct PostProcessing {
        double minGapDurationSeconds;
        // The output segments do not overlap.
        bool exclusiveSegments;

        static PostProcessing community() { return {0.1, true}; }
        friend bool operator==(const PostProcessing&, const PostProcessing&) = default;
    };

    struct ZeroVoteReembed {
        bool enabled;
        double minDurationSeconds;

        static ZeroVoteReembed disabled() { return {false, 0.4}; }
        friend bool operator==(const ZeroVoteReembed&, const ZeroVoteReembed&) = default;
    };

    struct Export {
        // The file the clustering stage writes the embeddings into as JSON; none means no export.
        std::optional<std::string> embeddingsPath = std::nullopt;

        static Export none() { return {}; }
        friend bool operator==(const Export&, const Export&) = default;
    };

    Segmentation segmentation = Segmentation::community();
    Embedding embedding = Embedding::community();
    Clustering clustering = Clustering::community();
    VBx vbx = VBx::community();
    PostProcessing postProcessing = PostProcessing::community();
    ZeroVoteReembed zeroVoteReembed = ZeroVoteReembed::disabled();
    Export exportSettings = Export::none();
    // The diarization result carries the per-chunk embeddings.
    bool exposeChunkEmbeddings = false;

    static OfflineDiarizerConfig defaultConfig() { return {}; }
    // The flat form: every other setting as the default has it, the speaker counts absent.
    static OfflineDiarizerConfig
    flat(double clusteringThreshold, double Fa, double Fb, double windowDuration, int sampleRate,
         double segmentationStepRatio, int embeddingBatchSize, bool embeddingExcludeOverlap,
         EmbeddingSkipStrategy embeddingSkipStrategy, double minSegmentDuration, double minGapDuration,
         bool exclusiveSegments, float speechOnsetThreshold, float speechOffsetThreshold,
         double segmentationMinDurationOn, double segmentationMinDurationOff, int maxVBxIterations,
         double convergenceTolerance, std::optional<std::string> embeddingExportPath = std::nullopt);

    // A copy with these bounds and no exact count; nothing is checked.
    OfflineDiarizerConfig withSpeakers(std::optional<int> min, std::optional<int> max) const;
    // A copy with the exact count and no bounds; nothing is checked.
    OfflineDiarizerConfig withSpeakers(int exactly) const;

    // Throws the first problem as OfflineDiarizationError: invalidBatchSize for the batch size,
    // invalidConfiguration for everything else, a window or step whose sample count a 64-bit integer
    // cannot hold included.
    void validate() const;

    // Samples in one window: the duration times the rate, truncated.
    std::int64_t samplesPerWindow() const;
    // Samples between window starts, at least 1.
    std::int64_t samplesPerStep() const;

    // The flat aliases: each reads or writes one group field.
    double clusteringThreshold() const { return clustering.threshold; }
    void setClusteringThreshold(double value) { clustering.threshold = value; }
    double Fa() const { return clustering.warmStartFa; }
    void setFa(double value) { clustering.warmStartFa = value; }
    double Fb() const { return clustering.warmStartFb; }
    void setFb(double value) { clustering.warmStartFb = value; }
    double windowDuration() const { return segmentation.windowDurationSeconds; }
    void setWindowDuration(double value) { segmentation.windowDurationSeconds = value; }
    int sampleRate() const { return segmentation.sampleRate; }
    void setSampleRate(int value) { segmentation.sampleRate = value; }
    double segmentationStepRatio() const { return segmentation.stepRatio; }
    void setSegmentationStepRatio(double value) { segmentation.stepRatio = value; }
    float speechOnsetThreshold() const { return segmentation.speechOnsetThreshold; }
    void setSpeechOnsetThreshold(float value) { segmentation.speechOnsetThreshold = value; }
    float speechOffsetThreshold() const { return segmentation.speechOffsetThreshold; }
    void setSpeechOffsetThreshold(float value) { segmentation.speechOffsetThreshold = value; }
    double segmentationMinDurationOn() const { return segmentation.minDurationOn; }
    void setSegmentationMinDurationOn(double value) { segmentation.minDurationOn = value; }
    double segmentationMinDurationOff() const { return segmentation.minDurationOff; }
    void setSegmentationMinDurationOff(double value) { segmentation.minDurationOff = value; }
    int embeddingBatchSize() const { return embedding.batchSize; }
    void setEmbeddingBatchSize(int value) { embedding.batchSize = value; }
    bool embeddingExcludeOverlap() const { return embedding.excludeOverlap; }
    void setEmbeddingExcludeOverlap(bool value) { embedding.excludeOverlap = value; }
    const EmbeddingSkipStrategy& embeddingSkipStrategy() const { return embedding.skipStrategy; }
    void setEmbeddingSkipStrategy(EmbeddingSkipStrategy value) { embedding.skipStrategy = value; }
    double minSegmentDuration() const { return embedding.minSegmentDurationSeconds; }
    void setMinSegmentDuration(double value) { embedding.minSegmentDurationSeconds = value; }
    int maxVBxIterations() const { return vbx.maxIterations; }
    void setMaxVBxIterations(int value) { vbx.maxIterations = value; }
    double convergenceTolerance() const { return vbx.convergenceTolerance; }
    void setConvergenceTolerance(double value) { vbx.convergenceTolerance = value; }
    double minGapDuration() const { return postProcessing.minGapDurationSeconds; }
    void setMinGapDuration(double value) { postProcessing.minGapDurationSeconds = value; }
    bool exclusiveSegments() const { return postProcessing.exclusiveSegments; }
    void setExclusiveSegments(bool value) { postProcessing.exclusiveSegments = value; }
    const std::optional<std::string>& embeddingExportPath() const { return exportSettings.embeddingsPath; }
    void setEmbeddingExportPath(std::optional<std::string> value) {
        exportSettings.embeddingsPath = std::move(value);
    }

    friend bool operator==(const OfflineDiarizerConfig&, const OfflineDiarizerConfig&) = default;
};

} // namespace sonqua
