#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Meetings/Calendar/CalendarFeed.h"
#include "Core/Meetings/Detection/MeetingDetector.h"
#include "Core/Meetings/MeetingRecorder.h"
#include "Core/Model/SpeakerTurn.h"
#include "Platform/Concurrency/AsyncStream.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel::app {

// What the meeting coordinator asks of the services around it, each a blocking call it makes off the
// main thread. The app hands it the real recorder, detector, calendar feed and diarizer through
// SystemMeetingServices.h; tests hand it scripted ones.

// The meeting recorder.
class RecorderService {
public:
    virtual ~RecorderService() = default;
    // The new meeting's id; throws as MeetingRecorder::start does (a cancellation when a stop came first).
    virtual platform::UUID start(const std::string& title, const std::string& source) = 0;
    virtual void stop() = 0;
    virtual std::optional<MeetingCaptureStatus> captureStatus() = 0;
    virtual std::optional<platform::UUID> activeMeetingID() = 0;
    virtual MeetingRecorder::LiveStream live() = 0;
    virtual bool attachSystemAudio() = 0;
    virtual void retryTranscription(const platform::UUID& meetingID) = 0;
};

// The meeting detector.
class DetectorService {
public:
    virtual ~DetectorService() = default;
    virtual platform::AsyncStream<MeetingDetector::Signal> signals() = 0;
};

// The calendar feed.
class CalendarService {
public:
    virtual ~CalendarService() = default;
    virtual CalendarFeed::Snapshot requestAccess() = 0;
};

// The speaker labelling of finished recordings.
class DiarizerService {
public:
    virtual ~DiarizerService() = default;
    // Prepares the model; whether it is ready.
    virtual bool warm() = 0;
    virtual std::vector<SpeakerTurn> turns(const std::filesystem::path& audio) = 0;
    // Nothing needs the model now: a failure it shows is let go, so that nothing tries it again until
    // something needs it.
    virtual void notNeeded() = 0;
};

} // namespace tamsel::app
