/*
 * Builds the error for a prediction array whose length does not divide by the speaker count. The
 * two factories choose the case, and the private constructor formats the message for the base
 * class and keeps the same three values for a handler to read.
 */
#include "Sonqua/Diarizer/Timeline/DiarizerTimelineError.h"

#include <fmt/format.h>

namespace sonqua {

namespace {

// A free function, as it runs while the base class is being initialized, before the members hold
// values. Whatever is not the finalized case reads as "tentative".
std::string misalignmentText(DiarizerTimelineError::Case errorCase, std::int64_t count,
                             std::int64_t numSpeakers) {
    const char* kind =
        errorCase == DiarizerTimelineError::misalignedFinalizedPredictions ? "finalized" : "tentative";
    return fmt::format("The number of {} predictions ({}) isn't a multiple of the speaker count ({}).", kind,
                       count, numSpeakers);
}

} // namespace

DiarizerTimelineError::DiarizerTimelineError(Case errorCase, std::int64_t count, std::int64_t numSpeakers)
    : Error(misalignmentText(errorCase, count, numSpeakers)), case_(errorCase), count_(count),
      numSpeakers_(numSpeakers) {}

DiarizerTimelineError DiarizerTimelineError::misalignedFinalized(std::int64_t count,
                                                                 std::int64_t numSpeakers) {
    return {misalignedFinalizedPredictions, count, numSpeakers};
}

DiarizerTimelineError DiarizerTimelineError::misalignedTentative(std::int64_t count,
                                                                 std::int64_t numSpeakers) {
    return {misalignedTentativePredictions, count, numSpeakers};
}

} // namespace sonqua
