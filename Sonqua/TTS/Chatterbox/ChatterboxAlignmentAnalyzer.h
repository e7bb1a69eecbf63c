#pragma once

#include <optional>
#include <span>
#include <vector>

namespace sonqua {

// Watches which text position the speech-token model attends to, step by step, and steers the end of
// generation through the logits: the end-of-speech token is forbidden while the attention is well inside
// the text, and forced once the text has been read and the attention lingers on its end or wanders back,
// or when the model repeats a token. It never stops the loop itself. A plain value owned by one synthesis.
struct ChatterboxAlignmentAnalyzer {
    // Columns of the text within an alignment row: [textStart, textEnd).
    int textStart = 0;
    int textEnd = 0;
    int eosIndex = 6562;
    // Every processed row, each textEnd − textStart values long.
    std::vector<std::vector<float>> alignment;
    int currFramePos = 0;
    int textPosition = 0;
    bool started = false;
    bool complete = false;
    // The row count at the step where `complete` was first set.
    std::optional<int> completedAt;
    // The last (at most 8) tokens fed to the model.
    std::vector<int> generatedTokens;

    // One step: `alignRows` are this step's mean attention rows (two at the first step, one afterwards),
    // each at least textStart long; `nextToken` the token fed to the model at this step. May set the
    // end-of-speech logit to −32768, or every logit to −32768 and that one to 32768. Throws
    // std::invalid_argument for no rows, a row shorter than textStart, or eosIndex outside `logits`.
    void step(std::span<float> logits, const std::vector<std::vector<float>>& alignRows,
              std::optional<int> nextToken);
};

} // namespace sonqua
