#pragma once

#include "Core/Transcription/MeetingTranscriber.h"
#include "Core/Transcription/SavedMeetingAudio.h"

namespace tamsel {

// Makes a closed meeting ready once both its channels are transcribed through their saved frames: the
// call audio's speakers are labelled, the store finishes the transcription and the new state is
// published.
class MeetingCompletion {
public:
    // Keeps a reference: the context must outlive it.
    explicit MeetingCompletion(const MeetingTranscriber::Context& context);

    // Whether the meeting became ready; false while the store's meeting is not (or no longer) one that
    // `head` completes.
    bool complete(const SavedMeetingAudio& head) const;

private:
    const MeetingTranscriber::Context& context_;
};

} // namespace tamsel
