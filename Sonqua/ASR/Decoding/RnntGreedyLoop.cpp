/*
 * Drives the decoding steps frame by frame, committing once on either way out.
 */
#include "Sonqua/ASR/Decoding/RnntGreedyLoop.h"

namespace sonqua {

bool RnntGreedyLoop::run(RnntDecodingSteps& steps, std::size_t begin, std::size_t end,
                         const RnntGreedyOptions& options) {
    for (std::size_t frame = begin; frame < end; ++frame) {
        steps.enterFrame(frame);
        for (std::int64_t symbol = 0; symbol < options.maxSymbolsPerFrame; ++symbol) {
            const std::int64_t token = steps.choose();
            // Tested before the blank, so a stop id equal to the blank id ends the call.
            if (options.stopId && token == *options.stopId) {
                steps.commit();
                return true;
            }
            if (token == options.blankId) {
                break;
            }
            steps.emit(token, frame);
        }
    }
    // Reached for an empty range too, which commits without choosing any token.
    steps.commit();
    return false;
}

} // namespace sonqua
