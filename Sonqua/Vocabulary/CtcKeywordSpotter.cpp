#include "Sonqua/Vocabulary/CtcKeywordSpotter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include <fmt/format.h>

#include "Platform/Text/Graphemes.h"
#include "Sonqua/Vocabulary/ContextBiasingConstants.h"
#include "Sonqua/Vocabulary/CtcDPAlgorithm.h"
#include "Sonqua/Vocabulary/CtcDecoding.h"
#include "Sonqua/Vocabulary/CustomVocabularyContext.h"

namespace sonqua {

namespace {

constexpr float spotterNegativeInfinity = -std::numeric_limits<float>::infinity();
// ln 2 in single precision: the halving of two averaged probabilities.
const float spotterLn2 = std::log(2.0f);

// The row's log-softmax at the temperature, in single precision; an empty row stays empty.
void logSoftmaxRow(std::vector<float>& row, float temperature) {
    if (row.empty()) {
        return;
    }
    if (temperature != 1.0f) {
        for (float& value : row) {
            value /= temperature;
        }
    }
    const float largest = *std::ranges::max_element(row);
    float sum = 0;
    for (const float value : row) {
        sum += std::exp(value - largest);
    }
    const float logSum = std::log(sum);
    for (float& value : row) {
        value = value - largest - logSum;
    }
}

} // namespace

CtcKeywordSpotter::CtcKeywordSpotter(CtcModels models, int blankId)
    : logger_("CtcKeywordSpotter"), models_(std::move(models)), blankId_(blankId) {}

CtcKeywordSpotter::SpotKeywordsResult
CtcKeywordSpotter::spotKeywordsWithLogProbs(const std::vector<float>& audioSamples,
                                            const CustomVocabularyContext& customVocabulary,
                                            std::optional<float> minScore) const {
    if (audioSamples.empty()) {
        return {};
    }
    const CtcLogProbResult computed = audioSamples.size() > static_cast<std::size_t>(maxModelSamples)
                                          ? computeLogProbsChunked(audioSamples)
                                          : computeWithStagedModels(audioSamples);
    return spotKeywordsFromLogProbs(computed.logProbs, computed.frameDuration, customVocabulary, minScore);
}

CtcKeywordSpotter::SpotKeywordsResult
CtcKeywordSpotter::spotKeywordsFromLogProbs(const Matrix& logProbs, double frameDuration,
                                            const CustomVocabularyContext& customVocabulary,
                                            std::optional<float> minScore) const {
    if (logProbs.empty()) {
        return {};
    }
    const int totalFrames = static_cast<int>(logProbs.size());
    SpotKeywordsResult result{
        .detections = {}, .logProbs = logProbs, .frameDuration = frameDuration, .totalFrames = totalFrames};
    for (const CustomVocabularyTerm& term : customVocabulary.terms) {
        // Characters are user-perceived characters.
        const auto length = static_cast<int>(platform::graphemeCount(term.text()));
        if (length < customVocabulary.minTermLength) {
            if (debugMode_) {
                logger_.debug(fmt::format("  Skipping '{}': too short ({} < {} chars)", term.text(), length,
                                          customVocabulary.minTermLength));
            }
            continue;
        }
        const std::optional<std::vector<int>>& tokens =
            term.ctcTokenIds() ? term.ctcTokenIds() : term.tokenIds();
        if (!tokens || tokens->empty()) {
            continue;
        }
        float threshold = ContextBiasingConstants::defaultMinSpotterScore;
        if (minScore) {
            const int extraTokens = std::max(0, static_cast<int>(tokens->size()) -
                                                    ContextBiasingConstants::baselineTokenCountForThreshold);
            threshold = *minScore - static_cast<float>(extraTokens) *
                                        ContextBiasingConstants::thresholdRelaxationPerToken;
        }
        for (const CtcDPAlgorithm::Occurrence& occurrence :
             CtcDPAlgorithm::ctcWordSpotMultiple(logProbs, *tokens, threshold, true, blankId_)) {
            result.detections.push_back({
                .term = term,
                .score = occurrence.score,
                .totalFrames = totalFrames,
                .startFrame = occurrence.startFrame,
                .endFrame = occurrence.endFrame,
                .startTime = occurrence.startFrame * frameDuration,
                .endTime = occurrence.endFrame * frameDuration,
            });
        }
    }
    return result;
}

CtcKeywordSpotter::ConstrainedScore
CtcKeywordSpotter::ctcWordSpotConstrained(const Matrix& logProbs, const std::vector<int>& keywordTokens,
                                          int searchStartFrame, int searchEndFrame) const {
    const int lo = std::max(0, searchStartFrame);
    const int hi = std::min(searchEndFrame, static_cast<int>(logProbs.size()));
    const auto n = static_cast<int>(keywordTokens.size());
    if (n == 0 || lo >= hi || hi - lo < n) {
        return {.score = spotterNegativeInfinity, .startFrame = lo, .endFrame = lo};
    }
    const std::span<const std::vector<float>> window(logProbs.data() + lo, static_cast<std::size_t>(hi - lo));
    const CtcDPAlgorithm::DPTables tables = CtcDPAlgorithm::fillDPTable(window, keywordTokens, blankId_);
    int bestRow = n;
    for (int t = n + 1; t <= hi - lo; ++t) {
        if (tables.dp[t][n] > tables.dp[bestRow][n]) {
            bestRow = t;
        }
    }
    const int realTokens = CtcDPAlgorithm::nonWildcardCount(keywordTokens);
    const float best = tables.dp[bestRow][n];
    return {.score = realTokens == 0 ? best : best / static_cast<float>(realTokens),
            .startFrame = lo + tables.backtrack[bestRow][n],
            .endFrame = lo + tables.lastMatch[bestRow][n]};
}

CtcKeywordSpotter::Matrix CtcKeywordSpotter::applyLogSoftmax(const Matrix& rawLogits, int blankId,
                                                             float temperature, float blankBias) {
    Matrix rows = rawLogits;
    for (std::vector<float>& row : rows) {
        logSoftmaxRow(row, temperature);
        // Not renormalised: the bias only makes the blank less likely to win.
        if (blankBias != 0.0f && blankId >= 0 && static_cast<std::size_t>(blankId) < row.size()) {
            row[static_cast<std::size_t>(blankId)] -= blankBias;
        }
    }
    return rows;
}

CtcKeywordSpotter::Matrix CtcKeywordSpotter::stitchWindows(const std::vector<Matrix>& windows,
                                                           int overlapFrames) {
    Matrix stitched;
    for (const Matrix& window : windows) {
        if (window.empty()) {
            continue;
        }
        if (stitched.empty()) {
            stitched = window;
            continue;
        }
        const std::size_t overlap =
            std::min(stitched.size(), static_cast<std::size_t>(std::max(0, overlapFrames)));
        const std::size_t averaged = std::min(window.size(), overlap);
        for (std::size_t i = 0; i < averaged; ++i) {
            std::vector<float>& row = stitched[stitched.size() - averaged + i];
            const std::vector<float>& next = window[i];
            // Only the classes both rows have.
            row.resize(std::min(row.size(), next.size()));
            for (std::size_t c = 0; c < row.size(); ++c) {
                row[c] = averageLogProbs(row[c], next[c]);
            }
        }
        if (overlap < window.size()) {
            stitched.insert(stitched.end(), window.begin() + static_cast<std::ptrdiff_t>(averaged),
                            window.end());
        }
    }
    return stitched;
}

float CtcKeywordSpotter::averageLogProbs(float a, float b) {
    return logAddExp(a, b) - spotterLn2;
}

} // namespace sonqua
