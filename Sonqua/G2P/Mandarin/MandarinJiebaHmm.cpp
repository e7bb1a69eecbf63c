/*
 * Splits text into words by finding the likeliest sequence of begin, middle, end and single
 * states. A forward pass scores each state of each character from the start, transition and
 * emission tables and records which predecessor won. A backward pass follows those records from
 * the best closing state, and a last pass cuts a word after each end or single state. Words are
 * cut from the original bytes by stored ranges, so nothing is rewritten on the way.
 */
#include "Sonqua/G2P/Mandarin/MandarinJiebaHmm.h"

#include <array>
#include <cstdint>
#include <limits>
#include <utility>

#include "Platform/Text/Graphemes.h"
#include "Sonqua/G2P/Mandarin/JiebaHmmState.h"

namespace sonqua {

namespace {

// These numbers index the table rows, the score arrays and allowedPredecessors alike, so the
// enum's order and the order of all of them must change together.
constexpr std::size_t beginState = static_cast<std::size_t>(JiebaHmmState::begin);
constexpr std::size_t middleState = static_cast<std::size_t>(JiebaHmmState::middle);
constexpr std::size_t endState = static_cast<std::size_t>(JiebaHmmState::end);
constexpr std::size_t singleState = static_cast<std::size_t>(JiebaHmmState::single);

// The states each state may follow, in order of preference on equal scores.
constexpr std::array<std::array<std::size_t, 2>, 4> allowedPredecessors{{
    {endState, singleState},   // begin
    {middleState, beginState}, // middle
    {beginState, middleState}, // end
    {singleState, endState},   // single
}};

// Marks a state that cannot be reached: adding finite log probabilities leaves it at minus
// infinity, so it never beats a reachable one.
constexpr double minusInfinity = -std::numeric_limits<double>::infinity();

} // namespace

MandarinJiebaHmm::MandarinJiebaHmm(MandarinJiebaHmmTables tables) : tables_(std::move(tables)) {}

std::vector<std::string> MandarinJiebaHmm::segment(std::string_view text) const {
    std::vector<std::pair<std::size_t, std::size_t>> characters; // byte ranges
    platform::visitGraphemes(text, [&](std::size_t begin, std::size_t end) {
        characters.emplace_back(begin, end);
        return true;
    });
    const std::size_t count = characters.size();
    if (count == 0) {
        return {};
    }
    if (count == 1) {
        return {std::string(text)};
    }
    // A named local, because `emission` returns a reference and this row must outlive each call.
    const MandarinJiebaHmmTables::Row unknown{
        MandarinJiebaHmmTables::unknownCharLogProb, MandarinJiebaHmmTables::unknownCharLogProb,
        MandarinJiebaHmmTables::unknownCharLogProb, MandarinJiebaHmmTables::unknownCharLogProb};
    const auto emission = [&](std::size_t t) -> const MandarinJiebaHmmTables::Row& {
        const auto [begin, end] = characters[t];
        const auto row = tables_.emit().find(text.substr(begin, end - begin));
        return row == tables_.emit().end() ? unknown : row->second;
    };
    const auto& start = tables_.start();
    const auto& trans = tables_.trans();

    // Only the previous character's scores are needed; the back pointers are kept for every one.
    std::array<double, 4> previous{minusInfinity, minusInfinity, minusInfinity, minusInfinity};
    std::vector<std::array<std::uint8_t, 4>> backPointers(count, {0, 0, 0, 0});
    const auto& first = emission(0);
    // A word cannot start in its middle or at its end.
    previous[beginState] = start[beginState] + first[beginState];
    previous[singleState] = start[singleState] + first[singleState];
    backPointers[0] = {0, 1, 2, 3};
    for (std::size_t t = 1; t < count; ++t) {
        const auto& row = emission(t);
        std::array<double, 4> current{};
        for (std::size_t state = 0; state < 4; ++state) {
            // Only a strictly greater score replaces the first listed predecessor, which also stays
            // when every candidate is minus infinity or not a number.
            double best = minusInfinity;
            std::size_t bestPredecessor = allowedPredecessors[state][0];
            for (const std::size_t predecessor : allowedPredecessors[state]) {
                // Log probabilities add where probabilities would multiply. If the predecessors of
                // `end` reach -5 (begin) and -4 (middle) with transitions -0.5 and -2, the sums
                // before emission are -5.5 and -6, so begin wins.
                const double candidate = (previous[predecessor] + trans[predecessor][state]) + row[state];
                if (candidate > best) {
                    best = candidate;
                    bestPredecessor = predecessor;
                }
            }
            current[state] = best;
            backPointers[t][state] = static_cast<std::uint8_t>(bestPredecessor);
        }
        // Replaced only after all four states are done, since each of them reads the scores of the
        // character before.
        previous = current;
    }

    std::vector<std::size_t> states(count);
    // Only states that close a word may come last, so the text cannot stop in the middle of one.
    states[count - 1] = previous[endState] >= previous[singleState] ? endState : singleState;
    // `t` is unsigned, so the loop ends at 1 and `t - 1` cannot wrap; there are at least two
    // characters here.
    for (std::size_t t = count - 1; t >= 1; --t) {
        states[t - 1] = backPointers[t][states[t]];
    }

    std::vector<std::string> words;
    std::size_t wordStart = 0;
    const auto emitWord = [&](std::size_t last) {
        const std::size_t begin = characters[wordStart].first;
        words.emplace_back(text.substr(begin, characters[last].second - begin));
        wordStart = last + 1;
    };
    // States begin, end, single, begin, middle, end cut six characters into words of two, one and
    // three.
    for (std::size_t t = 0; t < count; ++t) {
        if (states[t] == endState || states[t] == singleState) {
            emitWord(t);
        }
    }
    if (wordStart < count) {
        emitWord(count - 1);
    }
    return words;
}

} // namespace sonqua
