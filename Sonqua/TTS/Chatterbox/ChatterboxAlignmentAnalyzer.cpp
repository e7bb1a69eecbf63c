/*
 * Turns attention rows into a running reading position and, from that, into changes to the logits.
 * Each step stores the text part of its rows, moves the position, updates the started and complete
 * flags, and then decides whether to forbid or force the end-of-speech token. The decision rests
 * on state built up by earlier steps, so steps must be fed in generation order, once each. One
 * instance must not be shared between syntheses.
 */
#include "Sonqua/TTS/Chatterbox/ChatterboxAlignmentAnalyzer.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <stdexcept>

namespace sonqua {

namespace {

constexpr float forbidden = -32768.0f;
constexpr float forced = 32768.0f;
constexpr std::size_t tokenHistory = 8;

// The first index of the largest value (0 for an empty row).
int argmax(const std::vector<float>& row) {
    // A NaN never compares greater, so it is passed over, and ties keep the earlier column.
    float best = -std::numeric_limits<float>::infinity();
    int index = 0;
    for (std::size_t column = 0; column < row.size(); ++column) {
        if (row[column] > best) {
            best = row[column];
            index = static_cast<int>(column);
        }
    }
    return index;
}

} // namespace

void ChatterboxAlignmentAnalyzer::step(std::span<float> logits,
                                       const std::vector<std::vector<float>>& alignRows,
                                       std::optional<int> nextToken) {
    if (alignRows.empty()) {
        throw std::invalid_argument("alignment step without rows");
    }
    if (eosIndex < 0 || static_cast<std::size_t>(eosIndex) >= logits.size()) {
        throw std::invalid_argument("end-of-speech index outside the logits");
    }
    const int positions = textEnd - textStart;
    const auto textColumns = static_cast<std::size_t>(std::max(positions, 0));
    // All rows are checked before anything is stored, so a throwing step leaves the state as it
    // was.
    for (const std::vector<float>& row : alignRows) {
        if (textStart < 0 || row.size() < static_cast<std::size_t>(textStart)) {
            throw std::invalid_argument("alignment row shorter than the text start");
        }
    }

    // 1. Text rows: only the first currFramePos + 1 positions can be attended yet.
    for (const std::vector<float>& row : alignRows) {
        std::vector<float> text(textColumns, 0.0f);
        // The upper bound never falls below textStart, so an empty or reversed text range copies
        // nothing. A row that stops before textEnd is padded with zeros.
        const std::size_t end = std::min(row.size(), static_cast<std::size_t>(std::max(textEnd, textStart)));
        std::copy(row.begin() + textStart, row.begin() + static_cast<std::ptrdiff_t>(end), text.begin());
        // At the first step only column 0 survives, at the third columns 0 to 2. Rows of the same
        // step share one limit.
        for (int column = currFramePos + 1; column < positions; ++column) {
            text[static_cast<std::size_t>(column)] = 0.0f;
        }
        alignment.push_back(std::move(text));
    }

    // 2. The attention peak moves the position unless it jumps too far.
    const int peak = argmax(alignment.back());
    const int jump = peak - textPosition;
    // From position 10, peaks 7 to 16 are accepted; a peak at 17 leaves the position at 10.
    if (jump >= -3 && jump <= 6) {
        textPosition = peak;
    }

    // 3. Settled on the start of the text.
    if (!started) {
        float recentTail = 0.0f;
        for (std::size_t row = alignment.size() >= 2 ? alignment.size() - 2 : 0; row < alignment.size();
             ++row) {
            for (std::size_t column = textColumns >= 2 ? textColumns - 2 : 0; column < textColumns;
                 ++column) {
                recentTail = std::max(recentTail, alignment[row][column]);
            }
        }
        float head = 0.0f;
        for (const std::vector<float>& row : alignment) {
            for (std::size_t column = 0; column < std::min<std::size_t>(4, textColumns); ++column) {
                head = std::max(head, row[column]);
            }
        }
        // The last two columns must be quiet in the two newest rows, while one of the first four
        // must have reached 0.5 in some row so far.
        started = recentTail <= 0.1f && head >= 0.5f;
    }

    // 4. Completion.
    if (!complete) {
        // With 20 positions this is reached at position 17. The flag is never cleared here, even
        // if the position moves back.
        complete = textPosition >= positions - 3;
    }

    // 5. A bad ending: lingering on the last positions, or attention back inside the text.
    bool badEnding = false;
    if (complete) {
        if (!completedAt) {
            // This count includes the current rows, so the sums below start with the next step's
            // row and cannot force an end in the step that completes the text.
            completedAt = static_cast<int>(alignment.size());
        }
        float tails[3] = {0.0f, 0.0f, 0.0f};
        float repetition = 0.0f;
        for (std::size_t row = static_cast<std::size_t>(*completedAt); row < alignment.size(); ++row) {
            const std::vector<float>& values = alignment[row];
            if (positions >= 3) {
                for (int tail = 0; tail < 3; ++tail) {
                    // Each of the last three columns has its own sum; five rows with full
                    // attention on the same one reach the limit of 5.
                    tails[tail] += values[static_cast<std::size_t>(positions - 3 + tail)];
                }
            } else {
                for (int tail = 0; tail < positions; ++tail) {
                    tails[tail] += values[static_cast<std::size_t>(tail)];
                }
            }
            if (positions >= 6) {
                float largest = 0.0f;
                // With 20 positions this covers columns 0 to 14. Columns 15 and 16 count neither
                // as the ending nor as a return into the text.
                for (int column = 0; column <= positions - 6; ++column) {
                    largest = std::max(largest, values[static_cast<std::size_t>(column)]);
                }
                repetition += largest;
            }
        }
        badEnding = repetition > 5.0f || std::max({tails[0], tails[1], tails[2]}) >= 5.0f;
    }

    // 6. Token history.
    if (nextToken) {
        generatedTokens.push_back(*nextToken);
        if (generatedTokens.size() > tokenHistory) {
            generatedTokens.erase(generatedTokens.begin(),
                                  generatedTokens.end() - static_cast<std::ptrdiff_t>(tokenHistory));
        }
    }
    const std::size_t history = generatedTokens.size();
    // Tokens 5, 9, 9 count as a repeat, but 9, 9 alone do not, because three must be held.
    const bool repeats = history >= 3 && generatedTokens[history - 1] == generatedTokens[history - 2];

    // 7. Too early to end.
    if (positions >= 6 && peak < positions - 3) {
        logits[static_cast<std::size_t>(eosIndex)] = forbidden;
    }
    // 8. Time to end.
    if (badEnding || repeats) {
        std::fill(logits.begin(), logits.end(), forbidden);
        logits[static_cast<std::size_t>(eosIndex)] = forced;
    }
    // Advances once per step, even when the step brought two rows.
    ++currFramePos;
}

} // namespace sonqua
