#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Model/Dictation.h"
#include "TamselVoice/State/ActiveMeeting.h"

// What the tray menu shows, decided from the UI state: the meeting item and the recent dictations.
namespace tamsel::app::StatusMenu {

// The recent dictations listed, and the characters of a title before it is cut.
inline constexpr std::size_t recentLimit = 5;
inline constexpr std::size_t titleLimit = 60;
inline constexpr std::string_view noDictationsTitle = "No dictations yet";

struct MeetingItem {
    std::string title;
    bool enabled = true;

    friend bool operator==(const MeetingItem&, const MeetingItem&) = default;
};

// "Stop meeting" while one records; "Start meeting" otherwise, disabled while one is being processed.
MeetingItem meetingItem(const std::optional<ActiveMeeting>& meeting);

// Whether the recording mark shows: a meeting is recording.
bool isRecording(const std::optional<ActiveMeeting>& meeting);

struct RecentItem {
    std::string title;
    // What choosing it pastes: the whole text, line feeds and all.
    std::string text;

    friend bool operator==(const RecentItem&, const RecentItem&) = default;
};

// The newest dictations first, at most five, each by its cleaned text where it has one. Empty when
// there are none: the menu then holds only the disabled "No dictations yet".
std::vector<RecentItem> recentItems(const std::vector<Dictation>& dictations);

// One line for the menu: line feeds become spaces, and past 60 characters (grapheme clusters) the first
// 60 are followed by "…".
std::string recentTitle(std::string_view text);

} // namespace tamsel::app::StatusMenu
