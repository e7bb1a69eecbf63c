/*
 * Decides what the chat controls may do and gathers what the thread view shows. Every function
 * works from its arguments alone and changes none of them, so a caller has to ask again after its
 * state changes. thread() combines the stored rows with the answer held unsaved, the pending set
 * and the active meeting into one snapshot.
 */
#include "TamselVoice/State/Chat/ChatRules.h"

#include <algorithm>

#include "Platform/Text/Trimming.h"
#include "Platform/Text/Utf16.h"

namespace tamsel::app {

// The length counts the question as typed, outer spaces included, while sendText() counts it
// trimmed. A question that passes here therefore passes there too.
bool ChatRules::barSends(bool pending, std::string_view question) {
    return !pending && !platform::trimmingWhitespace(question).empty() &&
           platform::utf16Length(question) <= questionLimit;
}

// None means do not send. A catch-up has no question and gives an empty string, which does mean
// send.
std::optional<std::string> ChatRules::sendText(MeetingChat::Kind kind, std::string_view text, bool pending) {
    if (pending) {
        return std::nullopt;
    }
    if (kind == MeetingChat::Kind::catchUp) {
        return std::string();
    }
    const std::string_view trimmed = platform::trimmingWhitespace(text);
    if (trimmed.empty() || platform::utf16Length(trimmed) > questionLimit) {
        return std::nullopt;
    }
    return std::string(trimmed);
}

// `sent` is expected trimmed, as sendText() returns it. If the user has typed something else
// meanwhile, the texts differ and the field keeps it.
bool ChatRules::clearsQuestion(MeetingChat::Kind kind, bool retry, std::string_view current,
                               std::string_view sent) {
    return kind == MeetingChat::Kind::question && !retry && platform::trimmingWhitespace(current) == sent;
}

std::string ChatRules::answersLabel(std::int64_t count) {
    return count == 1 ? "1 answer" : std::to_string(count) + " answers";
}

double ChatRules::sheetHeight(double areaHeight, double threadHeight, bool compact) {
    const double available = areaHeight - 8;
    if (available < 0) {
        return 0;
    }
    // In an area of 600, a thread of 200 gives 254, one of 20 gives the minimum 110, and one of
    // 500 gives 460, or 330 when compact. The available height wins over the minimum: an area of
    // 100 gives 92.
    return std::min({available, std::max(threadHeight + 54, 110.0), compact ? 330.0 : 460.0});
}

bool ChatRules::escapeInPanelWindow(std::optional<std::int64_t> eventWindow,
                                    std::optional<std::int64_t> panelWindow) {
    return eventWindow == panelWindow;
}

ChatRules::ChatThread ChatRules::thread(const platform::UUID& meetingID, const std::vector<MeetingChat>& rows,
                                        const std::unordered_set<platform::UUID>& chatPending,
                                        const std::unordered_map<platform::UUID, MeetingChat>& unsavedChat,
                                        const std::optional<ActiveMeeting>& activeMeeting) {
    ChatThread thread;
    thread.rows = rows;
    const auto unsaved = unsavedChat.find(meetingID);
    if (unsaved != unsavedChat.end()) {
        thread.unsavedID = unsaved->second.id;
        // The held row replaces its stored version before the pending and answered values below
        // are worked out, since both read these rows. A held row with no stored counterpart is not
        // added.
        for (MeetingChat& row : thread.rows) {
            if (row.id == unsaved->second.id) {
                row = unsaved->second;
            }
        }
    }
    // An unsaved answer alone keeps the thread pending, even when no row is in the pending state.
    thread.pending = chatPending.contains(meetingID) || unsaved != unsavedChat.end() ||
                     std::ranges::any_of(thread.rows, [](const MeetingChat& row) {
                         return row.state == MeetingChat::State::pending;
                     });
    thread.live =
        activeMeeting && activeMeeting->id == meetingID && activeMeeting->state == Meeting::State::recording;
    thread.answered = std::ranges::count_if(
        thread.rows, [](const MeetingChat& row) { return row.state == MeetingChat::State::answered; });
    thread.hasThread = !thread.rows.empty();
    return thread;
}

} // namespace tamsel::app
