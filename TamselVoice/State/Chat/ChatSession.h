#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Core/Model/ChatCitation.h"
#include "Core/Model/MeetingChat.h"
#include "Platform/Foundation/UUID.h"
#include "TamselVoice/State/Chat/ChatRules.h"

namespace tamsel::app {

class AppState;

// The behaviour of one meeting's chat panel in one form (compact: the notepad's; else the meeting
// page's), over the UI state, without a display: the ask field's text, the measured thread height, and
// what submit, catch-up, retry, reopen, close, a citation and Escape do. The panel's widgets hold one and
// show what it derives. Main thread only.
class ChatSession {
public:
    ChatSession(AppState& state, const platform::UUID& meetingID, bool compact);

    const platform::UUID& meetingID() const { return meetingID_; }
    bool compact() const { return compact_; }
    // Another meeting in the same panel; the field keeps its text.
    void setMeetingID(const platform::UUID& meetingID) { meetingID_ = meetingID; }

    // This form's rows and flags as of now; reads the observed fields it derives from.
    ChatRules::ChatThread thread() const;
    bool open() const;
    std::optional<std::string> saveError() const;
    // Whether "Retry saving" shows (there is an unsaved answer) and whether it is enabled.
    bool hasUnsavedAnswer() const;
    bool retrySavingEnabled() const;

    const std::string& question() const { return question_; }
    void setQuestion(std::string question) { question_ = std::move(question); }
    // Told when a send's pending callback empties the field, so the field shows it.
    std::function<void()> questionCleared;
    double threadHeight() const { return threadHeight_; }
    // Returns whether the value changed (equal values are not written again).
    bool setThreadHeight(double height);
    double sheetHeight(double areaHeight) const;

    // The bar's actions and the sheet's.
    void submit();
    void catchUp();
    void retry(const MeetingChat& row);
    void reopen();
    void close();
    void cite(const ChatCitation& citation);
    void retrySaving();
    // An Escape press in window `eventWindow` (none without one): closes this form's panel and returns
    // true when that is this form's window.
    bool escape(std::optional<std::int64_t> eventWindow);

    // Sends one exchange under the workspace's rule; refused sends change nothing.
    void send(MeetingChat::Kind kind, const std::string& text, const std::optional<platform::UUID>& retryID);

private:
    AppState& state_;
    platform::UUID meetingID_;
    bool compact_;
    std::string question_;
    double threadHeight_ = ChatRules::initialThreadHeight;
    // A pending callback that comes after the session has gone finds this expired.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
