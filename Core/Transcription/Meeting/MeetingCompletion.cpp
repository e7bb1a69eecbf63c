#include "Core/Transcription/Meeting/MeetingCompletion.h"

#include "Core/Store/Store.h"
#include "Core/Transcription/Diarizer/MeetingDiarizer.h"
#include "Platform/Log/Logger.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"

namespace tamsel {

MeetingCompletion::MeetingCompletion(const MeetingTranscriber::Context& context) : context_(context) {}

bool MeetingCompletion::complete(const SavedMeetingAudio& head) const {
    const auto meeting = context_.store->meetingRecord(head.meeting.id);
    if (!meeting || meeting->transcriptionError || meeting->state != Meeting::State::processing ||
        meeting->you.processedThroughFrame != head.youFrames ||
        meeting->others.processedThroughFrame != head.othersFrames) {
        return false;
    }
    // Only the call's audio has several speakers. Without turns the meeting is still ready: it keeps
    // the turns it had, and the log says why, since nothing else would (a diarizer whose model never
    // loads leaves every meeting unlabelled).
    try {
        if (context_.diarizer) {
            const auto turns = context_.diarizer->turns(meeting->others.audioURL);
            context_.store->replaceSpeakerTurns(turns, meeting->id);
        }
    } catch (...) {
        const platform::Logger logger("com.tamselvoice", "meeting");
        logger.error("meeting {} speakers not labelled: {}", platform::log::pub(meeting->id.uuidString()),
                     platform::log::pub(sonqua::localizedDescription(std::current_exception())));
    }
    if (!context_.store->finishTranscription(meeting->id)) {
        return false;
    }
    context_.publish(MeetingLiveUpdate::state(meeting->id, Meeting::State::ready));
    return true;
}

} // namespace tamsel
