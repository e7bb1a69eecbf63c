/*
 * Turns CTC frame scores into text by taking the likeliest id of each frame. The array form copies
 * its input into frame rows and passes them to the row form, which collapses the ids and has the
 * vocabulary lookup join their pieces. The log-domain addition stands apart from decoding and
 * shares no state with it.
 */
#include "Sonqua/Vocabulary/CtcDecoding.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Platform/ML/MultiArray.h"
#include "Sonqua/Shared/Recognition/PieceText.h"
#include "Sonqua/Vocabulary/Internal/CtcFrameReader.h"

namespace sonqua {

std::string decodeCtcTokenIds(const std::vector<int>& tokenIds,
                              const std::map<int, std::string>& vocabulary) {
    std::string joined;
    for (const int id : tokenIds) {
        if (const auto piece = vocabulary.find(id); piece != vocabulary.end()) {
            joined += piece->second;
        }
    }
    return std::string(PieceText::trimmingSpaces(PieceText::replacingWordBoundaries(joined)));
}

std::string ctcGreedyDecode(const std::vector<std::vector<float>>& logProbs,
                            const std::map<int, std::string>& vocabulary, int blankId) {
    std::vector<int> ids;
    int previous = -1;
    for (const std::vector<float>& frame : logProbs) {
        if (frame.empty()) {
            continue;
        }
        const int best = static_cast<int>(std::ranges::max_element(frame) - frame.begin());
        if (best != blankId && best != previous) {
            ids.push_back(best);
        }
        // Set for blanks too, so a blank breaks a run: ids 5, 5, blank, 5 give 5, 5.
        previous = best;
    }
    return decodeCtcTokenIds(ids, vocabulary);
}

std::string ctcGreedyDecode(const platform::MultiArray& logProbs,
                            const std::map<int, std::string>& vocabulary, int blankId) {
    if (logProbs.shape().size() != 3) {
        return {};
    }
    return ctcGreedyDecode(readCtcFrames(logProbs, CtcFrameLayout::frameMajor), vocabulary, blankId);
}

float logAddExp(float a, float b) {
    constexpr float negativeInfinity = -std::numeric_limits<float>::infinity();
    if (a == negativeInfinity) {
        return b;
    }
    if (b == negativeInfinity) {
        return a;
    }
    // With the larger value taken out, one exponent is exactly 1. Two inputs of −1000 give −1000 +
    // ln 2, where e^−1000 itself would underflow to 0.
    const float larger = a > b ? a : b;
    return larger + std::log(std::exp(a - larger) + std::exp(b - larger));
}

} // namespace sonqua
