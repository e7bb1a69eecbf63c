#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Core/Model/MeetingChat.h"
#include "Platform/Foundation/UUID.h"
#include "TamselVoice/State/ActiveMeeting.h"

namespace tamsel::app {

// What a meeting's chat panel shows and sends, decided without a display. Question lengths count UTF-16
// code units, the unit the cloud service limits questions in.
namespace ChatRules {

inline constexpr std::size_t questionLimit = 500;

// The ask bar's rule: nothing while pending, nothing blank, nothing over the limit. It measures the
// text as typed, spaces around it included.
bool barSends(bool pending, std::string_view question);
// What the workspace sends: the text trimmed of white space and line breaks, or nothing while pending,
// for a blank question or one over the limit after trimming. A catch-up always goes, with no text.
std::optional<std::string> sendText(MeetingChat::Kind kind, std::string_view text, bool pending);
// Whether the pending callback of a send empties the field: only for a new question, and only while the
// field still holds (trimmed) what was sent.
bool clearsQuestion(MeetingChat::Kind kind, bool retry, std::string_view current, std::string_view sent);

// "1 answer", "0 answers", "2 answers".
std::string answersLabel(std::int64_t count);

// The answers sheet's height in a content area `areaHeight` high with a thread measured at
// `threadHeight`: 8 less than the area, at least 110, no more than the thread plus 54, capped at 460 (330
// compact); 0 when the area is under 8.
double sheetHeight(double areaHeight, double threadHeight, bool compact);
// The thread height before the sheet has measured it.
inline constexpr double initialThreadHeight = 160;

// Escape closes a panel only in its own window; two absent window numbers count as the same window.
bool escapeInPanelWindow(std::optional<std::int64_t> eventWindow, std::optional<std::int64_t> panelWindow);

// One form's thread as the panel shows it.
struct ChatThread {
    // The form's rows, the meeting's unsaved answer in place of the row of its id (never appended).
    std::vector<MeetingChat> rows;
    // A row is pending, the meeting is in the pending set, or it has an unsaved answer.
    bool pending = false;
    // The meeting is the one recording now.
    bool live = false;
    std::int64_t answered = 0;
    bool hasThread = false;
    std::optional<platform::UUID> unsavedID;

    friend bool operator==(const ChatThread&, const ChatThread&) = default;
};
ChatThread thread(const platform::UUID& meetingID, const std::vector<MeetingChat>& rows,
                  const std::unordered_set<platform::UUID>& chatPending,
                  const std::unordered_map<platform::UUID, MeetingChat>& unsavedChat,
                  const std::optional<ActiveMeeting>& activeMeeting);

} // namespace ChatRules

} // namespace tamsel::app
