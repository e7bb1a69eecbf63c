/*
 * Turns the panel's actions into calls on the shared app state and derives what the panel shows
 * from that state on each read. The compact flag picks the notepad's or the page's rows, open flag
 * and window number, while pending marks, save errors and unsaved answers are looked up by meeting
 * and so are the same for both forms. Submit, catch-up and retry all go through send, which asks
 * ChatRules first, opens the panel and then hands the exchange to the state's hook.
 */
#include "TamselVoice/State/Chat/ChatSession.h"

#include "TamselVoice/State/AppState.h"

namespace tamsel::app {

ChatSession::ChatSession(AppState& state, const platform::UUID& meetingID, bool compact)
    : state_(state), meetingID_(meetingID), compact_(compact) {}

ChatRules::ChatThread ChatSession::thread() const {
    return ChatRules::thread(meetingID_, (compact_ ? state_.notepadChat : state_.pageChat).get(),
                             state_.chatPending.get(), state_.unsavedChat.get(), state_.activeMeeting.get());
}

bool ChatSession::open() const {
    return (compact_ ? state_.notepadChatOpen : state_.pageChatOpen).get();
}

std::optional<std::string> ChatSession::saveError() const {
    const auto& errors = state_.chatSaveError.get();
    const auto found = errors.find(meetingID_);
    if (found == errors.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool ChatSession::hasUnsavedAnswer() const {
    return state_.unsavedChat.get().contains(meetingID_);
}

bool ChatSession::retrySavingEnabled() const {
    // Looks at the pending set alone: thread().pending is also true for an unsaved answer, so
    // using it would disable the button exactly when it shows.
    return !state_.chatPending.get().contains(meetingID_);
}

bool ChatSession::setThreadHeight(double height) {
    if (height == threadHeight_) {
        return false;
    }
    threadHeight_ = height;
    return true;
}

double ChatSession::sheetHeight(double areaHeight) const {
    return ChatRules::sheetHeight(areaHeight, threadHeight_, compact_);
}

void ChatSession::submit() {
    send(MeetingChat::Kind::question, question_, std::nullopt);
}

void ChatSession::catchUp() {
    send(MeetingChat::Kind::catchUp, {}, std::nullopt);
}

void ChatSession::retry(const MeetingChat& row) {
    // Passing the row's id marks the send as a retry, so the text now in the ask field is kept.
    send(row.kind, row.question, row.id);
}

void ChatSession::reopen() {
    state_.setChatOpen(true, compact_);
}

void ChatSession::close() {
    state_.setChatOpen(false, compact_);
}

void ChatSession::cite(const ChatCitation& citation) {
    close();
    state_.openChatCitation(citation, compact_);
}

void ChatSession::retrySaving() {
    if (state_.retrySavingMeetingChat) {
        state_.retrySavingMeetingChat(meetingID_, {});
    }
}

bool ChatSession::escape(std::optional<std::int64_t> eventWindow) {
    const std::optional<std::int64_t>& panelWindow =
        compact_ ? state_.notepadChatWindowNumber : state_.pageChatWindowNumber;
    if (!ChatRules::escapeInPanelWindow(eventWindow, panelWindow)) {
        return false;
    }
    close();
    return true;
}

void ChatSession::send(MeetingChat::Kind kind, const std::string& text,
                       const std::optional<platform::UUID>& retryID) {
    const std::optional<std::string> sent = ChatRules::sendText(kind, text, thread().pending);
    if (!sent) {
        return;
    }
    // Opened before the hook is checked, so an accepted send shows the panel even when no hook is
    // set.
    state_.setChatOpen(true, compact_);
    if (!state_.sendMeetingChat) {
        return;
    }
    // The exchange runs to its end whether or not this session is still there.
    auto onPending = [alive = std::weak_ptr<int>(lifetime_), this, kind, retry = retryID.has_value(),
                      sentText = *sent] {
        // The captured this is a raw pointer, so the token must be tested before any member is
        // read.
        if (alive.expired()) {
            return;
        }
        // The field is read now, not when the send began: a question extended in the meantime no
        // longer matches and stays.
        if (ChatRules::clearsQuestion(kind, retry, question_, sentText)) {
            question_.clear();
            if (questionCleared) {
                questionCleared();
            }
        }
    };
    state_.sendMeetingChat(meetingID_, kind, *sent, retryID, std::move(onPending), {});
}

} // namespace tamsel::app
