#pragma once

#include "Core/Meetings/MeetingRecorderState.h"

namespace tamsel {

// A stop of the recorder: it cancels a start under way, joins a stop that is already finishing, and
// finishes the recording, if any, with a MeetingRecordingFinish; with no recording left it stores the
// ends the store refused before. It works on the recorder's state under the recorder's lock.
class MeetingRecordingStop {
public:
    explicit MeetingRecordingStop(MeetingRecorderState& state);

    // Throws the finishing's error, after the recording has nevertheless been closed.
    void run();
    // Stops on a helper thread, ignoring the outcome.
    void request();

private:
    // Stores the ends the store refused before; a full disk is said in plain words, with what to do.
    void closeUnstored();

    MeetingRecorderState& state_;
};

} // namespace tamsel
