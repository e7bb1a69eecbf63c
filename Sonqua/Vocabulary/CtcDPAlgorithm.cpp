#include "Sonqua/Vocabulary/CtcDPAlgorithm.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <variant>

#include "Sonqua/Vocabulary/ContextBiasingConstants.h"

namespace sonqua {

namespace {

constexpr float lowestCtcScore = CtcDPAlgorithm::lowestScore;
// A predecessor at or below half the lowest score has no path: adding an emission to it could
// only overflow.
constexpr float unreachableCtcScore = CtcDPAlgorithm::lowestScore / 2;

enum class CtcStateKind : unsigned char { token, blank, wildcard };

// The expanded sequence as flat arrays, with each state's skip rule worked out once.
struct KeywordStateTable {
    std::vector<CtcStateKind> kinds;
    std::vector<int> ids;
    std::vector<bool> mayBeSkippedInto;

    explicit KeywordStateTable(const std::vector<CtcDPAlgorithm::ExpandedSymbol>& sequence) {
        for (const CtcDPAlgorithm::ExpandedSymbol& symbol : sequence) {
            if (const auto* token = std::get_if<CtcDPAlgorithm::Token>(&symbol)) {
                kinds.push_back(CtcStateKind::token);
                ids.push_back(token->id);
            } else {
                const bool wildcard = std::holds_alternative<CtcDPAlgorithm::Wildcard>(symbol);
                kinds.push_back(wildcard ? CtcStateKind::wildcard : CtcStateKind::blank);
                ids.push_back(0);
            }
        }
        const std::size_t stateCount = kinds.size();
        // A state may take its predecessor from two states back, leaving out the blank between,
        // unless the two are the same token (CTC needs a blank to emit it twice) or both wildcards.
        mayBeSkippedInto.assign(stateCount, false);
        for (std::size_t s = 2; s < stateCount; ++s) {
            if (kinds[s] == CtcStateKind::token) {
                mayBeSkippedInto[s] = kinds[s - 2] != CtcStateKind::token || ids[s - 2] != ids[s];
            } else if (kinds[s] == CtcStateKind::wildcard) {
                mayBeSkippedInto[s] = kinds[s - 2] != CtcStateKind::wildcard;
            }
        }
    }

    float emission(std::size_t state, const std::vector<float>& row, int blankId) const {
        switch (kinds[state]) {
        case CtcStateKind::token: {
            const int id = ids[state];
            return id >= 0 && static_cast<std::size_t>(id) < row.size() ? row[static_cast<std::size_t>(id)]
                                                                        : lowestCtcScore;
        }
        case CtcStateKind::blank:
            return blankId >= 0 && static_cast<std::size_t>(blankId) < row.size()
                       ? row[static_cast<std::size_t>(blankId)]
                       : 0.0f;
        case CtcStateKind::wildcard:
            return 0.0f;
        }
        return 0.0f;
    }
};

// One row of the state tables: the best score of each state, the frame its path entered the
// first keyword position and one past the last frame it spent on a keyword position.
struct KeywordStateRow {
    std::vector<float> alpha;
    std::vector<int> start;
    std::vector<int> last;

    explicit KeywordStateRow(std::size_t stateCount)
        : alpha(stateCount, lowestCtcScore), start(stateCount, 0), last(stateCount, 0) {}

    // Keyword position i (from 1) as the result tables see it: on its token, or on the blank
    // after it, whichever scores higher (the token on a tie).
    CtcDPAlgorithm::Occurrence position(std::size_t i) const {
        const std::size_t on = 2 * i - 1;
        const std::size_t after = 2 * i;
        const std::size_t state = alpha[on] >= alpha[after] ? on : after;
        return {.score = alpha[state], .startFrame = start[state], .endFrame = last[state]};
    }
};

// Runs the search frame by frame and hands every row t = 0 … T to `visit`. The keyword may begin
// after any number of frames: state 0 is free in every row and remembers its row as the start.
template <class Visit>
void walkKeywordRows(std::span<const std::vector<float>> frames, const std::vector<int>& keyword, int blankId,
                     Visit&& visit) {
    const KeywordStateTable table(CtcDPAlgorithm::buildExpandedSequence(keyword));
    const std::size_t stateCount = table.kinds.size();
    KeywordStateRow previous(stateCount);
    KeywordStateRow current(stateCount);
    previous.alpha[0] = 0;
    visit(0, previous);
    for (std::size_t j = 1; j <= frames.size(); ++j) {
        const std::vector<float>& row = frames[j - 1];
        const int frame = static_cast<int>(j);
        current.alpha[0] = 0;
        current.start[0] = frame;
        current.last[0] = 0;
        for (std::size_t s = 1; s < stateCount; ++s) {
            const float stay = previous.alpha[s];
            const float advance = previous.alpha[s - 1];
            const float skip = table.mayBeSkippedInto[s] ? previous.alpha[s - 2] : lowestCtcScore;
            // Ties prefer staying over advancing and advancing over skipping.
            std::size_t from = s;
            float chosen = stay;
            if (stay < advance) {
                from = s - 1;
                chosen = advance;
            }
            if (skip > chosen) {
                from = s - 2;
                chosen = skip;
            }
            if (chosen <= unreachableCtcScore) {
                current.alpha[s] = lowestCtcScore;
                current.start[s] = 0;
                current.last[s] = 0;
                continue;
            }
            current.alpha[s] = table.emission(s, row, blankId) + chosen;
            current.start[s] = previous.start[from];
            current.last[s] = table.kinds[s] == CtcStateKind::blank ? previous.last[from] : frame;
        }
        std::swap(previous, current);
        visit(j, previous);
    }
}

} // namespace

CtcDPAlgorithm::DPTables CtcDPAlgorithm::fillDPTable(std::span<const std::vector<float>> logProbs,
                                                     const std::vector<int>& keywordTokens, int blankId) {
    const std::size_t rows = logProbs.size() + 1;
    const std::size_t columns = keywordTokens.size() + 1;
    DPTables tables{
        .dp = Matrix(rows, std::vector<float>(columns, lowestScore)),
        .backtrack = std::vector<std::vector<int>>(rows, std::vector<int>(columns, 0)),
        .lastMatch = std::vector<std::vector<int>>(rows, std::vector<int>(columns, 0)),
    };
    for (std::vector<float>& row : tables.dp) {
        row[0] = 0;
    }
    if (keywordTokens.empty()) {
        return tables;
    }
    walkKeywordRows(logProbs, keywordTokens, blankId, [&](std::size_t t, const KeywordStateRow& row) {
        for (std::size_t i = 1; i < columns; ++i) {
            const Occurrence cell = row.position(i);
            tables.dp[t][i] = cell.score;
            tables.backtrack[t][i] = cell.startFrame;
            tables.lastMatch[t][i] = cell.endFrame;
        }
    });
    return tables;
}

std::vector<CtcDPAlgorithm::Occurrence>
CtcDPAlgorithm::ctcWordSpotMultiple(const Matrix& logProbs, const std::vector<int>& keywordTokens,
                                    float minScore, bool mergeOverlap, int blankId) {
    const std::size_t n = keywordTokens.size();
    const std::size_t frames = logProbs.size();
    if (n == 0 || frames == 0 || frames < n) {
        return {};
    }
    const int realTokens = nonWildcardCount(keywordTokens);
    const auto divisor = static_cast<float>(realTokens == 0 ? 1 : realTokens);
    // The last keyword position of every row, its score normalised per real token.
    std::vector<Occurrence> column(frames + 1);
    walkKeywordRows(logProbs, keywordTokens, blankId, [&](std::size_t t, const KeywordStateRow& row) {
        column[t] = row.position(n);
        column[t].score /= divisor;
    });

    std::vector<Occurrence> occurrences;
    for (std::size_t t = n; t <= frames; ++t) {
        const float score = column[t].score;
        const float before = t > n ? column[t - 1].score : lowestScore;
        const float after = t < frames ? column[t + 1].score : lowestScore;
        // Of a run of equal scores only the last row can be a peak.
        if (before <= score && after < score && score >= minScore) {
            occurrences.push_back(column[t]);
        }
    }
    if (occurrences.empty()) {
        const auto best =
            std::max_element(column.begin() + static_cast<std::ptrdiff_t>(n), column.end(),
                             [](const Occurrence& a, const Occurrence& b) { return a.score < b.score; });
        if (best->score >= minScore) {
            occurrences.push_back(*best);
        }
    }
    if (!mergeOverlap) {
        return occurrences;
    }
    return mergeOverlaps(std::move(occurrences));
}

std::vector<CtcDPAlgorithm::Occurrence> CtcDPAlgorithm::mergeOverlaps(std::vector<Occurrence> occurrences) {
    std::ranges::stable_sort(occurrences, {}, &Occurrence::startFrame);
    std::vector<Occurrence> merged;
    for (const Occurrence& occurrence : occurrences) {
        if (!merged.empty() && merged.back().endFrame >= occurrence.startFrame) {
            Occurrence& last = merged.back();
            const int start = last.score < occurrence.score ? occurrence.startFrame : last.startFrame;
            last = {.score = std::max(last.score, occurrence.score),
                    .startFrame = start,
                    .endFrame = std::max(last.endFrame, occurrence.endFrame)};
        } else {
            merged.push_back(occurrence);
        }
    }
    return merged;
}

int CtcDPAlgorithm::nonWildcardCount(const std::vector<int>& keywordTokens) {
    return static_cast<int>(std::ranges::count_if(
        keywordTokens, [](int id) { return id != ContextBiasingConstants::wildcardTokenId; }));
}

std::vector<CtcDPAlgorithm::ExpandedSymbol>
CtcDPAlgorithm::buildExpandedSequence(const std::vector<int>& keywordTokens) {
    std::vector<ExpandedSymbol> sequence{Blank{}};
    for (const int id : keywordTokens) {
        if (id == ContextBiasingConstants::wildcardTokenId) {
            sequence.emplace_back(Wildcard{});
        } else {
            sequence.emplace_back(Token{id});
        }
        sequence.emplace_back(Blank{});
    }
    return sequence;
}

} // namespace sonqua
