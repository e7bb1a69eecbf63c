#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Core/Meetings/Calendar/CalendarMeeting.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel::app {

// What the main window's pages may ask of the app, bound once at launch and passed down unchanged.
// Every closure is called on the main thread and returns at once; work that waits runs as a main-queue
// task of its own.
struct WindowActions {
    std::function<void(const platform::UUID& dictationID)> deleteDictation;
    std::function<void(const platform::UUID& meetingID)> deleteMeeting;
    std::function<void(const platform::UUID& meetingID, const std::string& title)> renameMeeting;
    std::function<void()> stopMeeting;
    std::function<void(const platform::UUID& meetingID)> enhanceMeeting;
    std::function<void(const platform::UUID& meetingID)> retryTranscript;
    std::function<void(const CalendarMeeting& event)> recordEvent;
    std::function<void()> allowCalendar;
    std::function<void(const std::string& calendarID, bool included)> setCalendarIncluded;
    // The only action whose failure reaches the page: `completion` gets the store's error, or null.
    std::function<void(const std::string& term, const std::optional<std::string>& spoken,
                       std::function<void(std::exception_ptr)> completion)>
        addVocabulary;
    std::function<void(const platform::UUID& entryID)> removeVocabulary;
    std::function<void()> openSettings;
    std::function<void(const std::string& question)> ask;
    std::function<void()> newMeeting;
    // Empty on Linux, where the package manager updates the app.
    std::function<void()> checkForUpdates;
    std::function<std::optional<platform::Date>()> lastUpdateCheck;
};

} // namespace tamsel::app
