#pragma once

#include <cstdint>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// A prediction array handed to a timeline whose length is not a multiple of its speaker count.
class DiarizerTimelineError : public platform::Error {
public:
    enum class Case { misalignedFinalizedPredictions, misalignedTentativePredictions };
    using enum Case;

    // "The number of finalized predictions (7) isn't a multiple of the speaker count (2)."
    static DiarizerTimelineError misalignedFinalized(std::int64_t count, std::int64_t numSpeakers);
    static DiarizerTimelineError misalignedTentative(std::int64_t count, std::int64_t numSpeakers);

    Case errorCase() const { return case_; }
    std::int64_t count() const { return count_; }
    std::int64_t numSpeakers() const { return numSpeakers_; }

private:
    DiarizerTimelineError(Case errorCase, std::int64_t count, std::int64_t numSpeakers);

    Case case_;
    std::int64_t count_;
    std::int64_t numSpeakers_;
};

} // namespace sonqua
