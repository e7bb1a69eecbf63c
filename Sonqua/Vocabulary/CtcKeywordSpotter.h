#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Vocabulary/CtcModels.h"
#include "Sonqua/Vocabulary/CustomVocabularyTerm.h"

namespace platform {
class MultiArray;
}

namespace sonqua {

struct CustomVocabularyContext;

// Turns 16 kHz mono audio into per-frame CTC log-probabilities with the CTC keyword models, and
// finds where vocabulary terms occur in such a matrix. Audio longer than one model window is cut
// into overlapping windows whose matrices are stitched. An immutable value: any number of threads
// may use one spotter at once.
class CtcKeywordSpotter {
public:
    using Matrix = std::vector<std::vector<float>>;

    struct CtcLogProbResult {
        Matrix logProbs;
        // Seconds per frame.
        double frameDuration = 0;
        int totalFrames = 0;
        int audioSamplesUsed = 0;

        friend bool operator==(const CtcLogProbResult&, const CtcLogProbResult&) = default;
    };

    struct KeywordDetection {
        CustomVocabularyTerm term;
        // Mean log-probability per real token of the best path.
        float score = 0;
        // Frames of the searched matrix.
        int totalFrames = 0;
        // First frame of the path through the term's tokens.
        int startFrame = 0;
        // One past the last frame the path spends on a token of the term.
        int endFrame = 0;
        // Seconds: the frames times the frame duration.
        double startTime = 0;
        double endTime = 0;

        friend bool operator==(const KeywordDetection&, const KeywordDetection&) = default;
    };

    struct SpotKeywordsResult {
        // Grouped by term in vocabulary order, each term's in ascending start frame.
        std::vector<KeywordDetection> detections;
        // The matrix that was searched.
        Matrix logProbs;
        double frameDuration = 0;
        int totalFrames = 0;

        friend bool operator==(const SpotKeywordsResult&, const SpotKeywordsResult&) = default;
    };

    struct ConstrainedScore {
        float score = 0;
        int startFrame = 0;
        int endFrame = 0;

        friend bool operator==(const ConstrainedScore&, const ConstrainedScore&) = default;
    };

    static constexpr int sampleRate = 16000;
    // One model window, 15 s: the mel model's fixed input length.
    static constexpr int maxModelSamples = 240000;
    // Between consecutive windows, 2 s.
    static constexpr int chunkOverlapSamples = 32000;
    // Logits are divided by it before the softmax.
    static constexpr float temperature = 1.0f;
    // Subtracted from each frame's blank log-probability.
    static constexpr float blankBias = 0.0f;

    CtcKeywordSpotter(CtcModels models, int blankId);

    const CtcModels& models() const { return models_; }
    int blankId() const { return blankId_; }
    // Diagnostic lines at debug level for each model stage; off as created.
    bool debugMode() const { return debugMode_; }
    void setDebugMode(bool on) { debugMode_ = on; }

    // The log-probabilities of the samples and every vocabulary term spotted in them. Throws
    // ASRError::processingFailed when a model stage gives an unusable output; errors of the models
    // themselves pass through unchanged.
    SpotKeywordsResult spotKeywordsWithLogProbs(const std::vector<float>& audioSamples,
                                                const CustomVocabularyContext& customVocabulary,
                                                std::optional<float> minScore) const;
    // The same search on a matrix the caller has. Without a threshold −15 applies; with one, a term
    // of more than three tokens gets one unit more room per extra token. Terms shorter than the
    // vocabulary's minimum length or without tokens are left out.
    SpotKeywordsResult spotKeywordsFromLogProbs(const Matrix& logProbs, double frameDuration,
                                                const CustomVocabularyContext& customVocabulary,
                                                std::optional<float> minScore) const;
    // The best score of the tokens inside frames [searchStartFrame, searchEndFrame), per real token,
    // with where that path starts and ends; −∞ when the window cannot hold them.
    ConstrainedScore ctcWordSpotConstrained(const Matrix& logProbs, const std::vector<int>& keywordTokens,
                                            int searchStartFrame, int searchEndFrame) const;

    // Log-softmax of every row, the logits divided by the temperature first when it is not 1; then
    // the blank bias is taken off the blank's value when it is not 0 and the id is in the row.
    static Matrix applyLogSoftmax(const Matrix& rawLogits, int blankId, float temperature, float blankBias);

    // Internal steps, public for their tests.

    // One window of at most maxModelSamples samples.
    CtcLogProbResult computeWithStagedModels(const std::vector<float>& audioSamples) const;
    // Overlapping windows, one after another, stitched.
    CtcLogProbResult computeLogProbsChunked(const std::vector<float>& audioSamples) const;
    // The first frames that cover `audioSampleCount` valid samples of a full window.
    static Matrix trimLogProbs(Matrix logProbs, int audioSampleCount);
    // Appends each window's rows to the first window's, averaging (in the probability domain) the
    // last rows of the matrix with the first rows of the next window, up to `overlapFrames` of them.
    static Matrix stitchWindows(const std::vector<Matrix>& windows, int overlapFrames);
    // log((e^a + e^b) / 2); −∞ when both are −∞.
    static float averageLogProbs(float a, float b);

private:
    std::shared_ptr<platform::MultiArray> prepareAudioArray(const std::vector<float>& audioSamples,
                                                            int validCount) const;
    Matrix makeLogProbs(const platform::MultiArray& output) const;

    AppLogger logger_;
    CtcModels models_;
    int blankId_;
    bool debugMode_ = false;
};

} // namespace sonqua
