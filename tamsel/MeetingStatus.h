#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Core/Model/Meeting.h"

namespace tamsel::cli {

// What the lists and a meeting's markdown say of a meeting that is not finished: that it is still
// recording or processing, or, once its transcription has failed, that it did and why. A failed
// transcription is not taken up again until the user retries it in the app, so such a meeting is not
// "still processing", although the store keeps it in that state.
class MeetingStatus {
public:
    MeetingStatus(Meeting::State state, std::optional<std::string> transcriptionError);

    // What a list line shows after the title and app: "  (recording)", "  (processing)", the failure,
    // or nothing for a finished meeting.
    std::string listMarks() const;
    // The lines under a meeting's date and attendees in its markdown; none for a finished meeting.
    std::vector<std::string> headerLines() const;

private:
    Meeting::State state_;
    // Only while recording or processing: a finished meeting's transcript is whole.
    std::optional<std::string> failure_;
};

} // namespace tamsel::cli
