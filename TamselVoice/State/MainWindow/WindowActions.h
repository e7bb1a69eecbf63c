#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "Core/Meetings/Calendar/CalendarMeeting.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel::app {

// What the main window's views ask the rest of the app to do. The app delegate fills it once at launch;
// every view that acts holds a copy. Every closure runs on the main thread and returns at once (the work
// it starts finishes later), except addVocabulary, whose caller is told when the store has answered.
struct WindowActions {
    // Completes with the store's error, or null when the entry was stored.
    using VocabularyCompletion = std::function<void(std::exception_ptr)>;

    std::function<void(const platform::UUID& dictationID)> deleteDictation;
    std::function<void(const platform::UUID& meetingID)> deleteMeeting;
    std::function<void(const platform::UUID& meetingID, const std::string& title)> renameMeeting;
    std::function<void()> stopMeeting;
    std::function<void(const platform::UUID& meetingID)> enhanceMeeting;
    std::function<void(const platform::UUID& meetingID)> retryTranscript;
    // Tries the model that labels speakers again, then labels the meetings it missed.
    std::function<void()> retrySpeakerLabels;
    std::function<void(const CalendarMeeting& event)> recordEvent;
    std::function<void()> allowCalendar;
    std::function<void(const std::string& calendarID, bool included)> setCalendarIncluded;
    std::function<void(const std::string& term, const std::optional<std::string>& spoken,
                       VocabularyCompletion completion)>
        addVocabulary;
    std::function<void(const platform::UUID& entryID)> removeVocabulary;
    std::function<void()> openSettings;
    std::function<void(const std::string& question)> ask;
    std::function<void()> newMeeting;
    // Empty when the app has no updater: the about page then offers no update check.
    std::function<void()> checkForUpdates;
    // When the updater last checked; none without an updater or before its first check.
    std::function<std::optional<platform::Date>()> lastUpdateCheck;
};

} // namespace tamsel::app
