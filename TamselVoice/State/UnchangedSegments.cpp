/*
 * Counts how many segments from the start have equal ids in both lists: 1, 2, 3 against 1, 2, 4, 5
 * gives 2.
 */
#include "TamselVoice/State/UnchangedSegments.h"

#include <algorithm>

namespace tamsel::app {

std::size_t unchangedSegments(const std::vector<Segment>& held, const std::vector<Segment>& loaded) {
    const auto shared =
        std::mismatch(held.begin(), held.end(), loaded.begin(), loaded.end(),
                      [](const Segment& first, const Segment& second) { return first.id == second.id; });
    return std::size_t(shared.first - held.begin());
}

} // namespace tamsel::app
