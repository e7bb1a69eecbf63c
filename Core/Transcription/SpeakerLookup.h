#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Core/Model/SpeakerTurn.h"

namespace tamsel {

// The speaker at a word's midpoint: that of the first listed turn around it, else of the turn nearest to it
// within reach (the earlier listed on equal distances). Turns listed in order without overlaps, as the
// diarizer writes them, are bisected; a long meeting has thousands of them and hundreds of thousands of
// words. Any other list is searched turn by turn.
class SpeakerLookup {
public:
    // Beyond this distance a speaker turn does not claim a word that falls outside it.
    static constexpr std::int64_t nearestTurnReachMs = 1000;

    explicit SpeakerLookup(const std::vector<SpeakerTurn>& speakerTurns);

    std::optional<std::int64_t> at(std::int64_t midpoint) const;

private:
    std::optional<std::int64_t> scanned(std::int64_t midpoint) const;
    std::optional<std::int64_t> bisected(std::int64_t midpoint) const;

    std::vector<SpeakerTurn> labelled_;
    bool ordered_ = true;
};

} // namespace tamsel
