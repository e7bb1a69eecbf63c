#pragma once

#include <filesystem>
#include <vector>

#include "Core/Model/SpeakerTurn.h"

namespace tamsel {

// What the meeting transcriber asks of speaker labelling: the speaker turns of one recorded channel,
// in order of start. Diarizer is the one the app uses; tests script their own.
class MeetingDiarizer {
public:
    virtual ~MeetingDiarizer() = default;
    // Throws whatever stopped the labelling.
    virtual std::vector<SpeakerTurn> turns(const std::filesystem::path& audio) = 0;
};

} // namespace tamsel
