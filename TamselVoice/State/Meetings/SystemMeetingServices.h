#pragma once

#include <memory>

#include "TamselVoice/State/Meetings/MeetingServices.h"

namespace tamsel {
class Diarizer;
}

namespace tamsel::app {

// The coordinator's services over the app's real ones, which each adapter shares.
std::shared_ptr<RecorderService> recorderService(std::shared_ptr<MeetingRecorder> recorder);
std::shared_ptr<DetectorService> detectorService(std::shared_ptr<MeetingDetector> detector);
std::shared_ptr<CalendarService> calendarService(std::shared_ptr<CalendarFeed> feed);
// Diarizer::shared() lives for the process.
std::shared_ptr<DiarizerService> diarizerService(Diarizer& diarizer);

} // namespace tamsel::app
