#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QWidget>

#include "Core/Model/ChatCitation.h"
#include "Core/Model/Meeting.h"
#include "Core/Model/MeetingChat.h"
#include "Core/Transcription/Transcript.h"
#include "Platform/Foundation/UUID.h"

class QScrollArea;
class QVBoxLayout;

namespace tamsel::app {

// The answers panel of a meeting's chat: "Answers" with its minimize button over the list of exchanges,
// oldest first, each with its question (or "Catch me up" and its range), "Thinking…", the failure with
// "Try again", or the answer with its citation chips. It reports the list's height when it changes and
// keeps the newest row in view.
class ChatSheet : public QWidget {
public:
    struct Actions {
        std::function<void()> close;
        std::function<void(const ChatCitation&)> cite;
        std::function<void(const MeetingChat&)> retry;
        // The list's height, told only when it differs from the last one told.
        std::function<void(double)> measuredHeight;
    };
    struct Content {
        std::vector<MeetingChat> rows;
        bool pending = false;
        std::optional<platform::UUID> unsavedID;
        Meeting meeting;
        std::vector<TranscriptTurn> turns;
        friend bool operator==(const Content&, const Content&) = default;
    };

    ChatSheet(bool compact, Actions actions, QWidget* parent = nullptr);

    // Rebuilds the rows when the content differs from what is shown.
    void setContent(const Content& content);
    const Content& content() const { return content_; }
    QScrollArea* list() const { return scroll_; }
    // Whether the list's top 10 points fade (only when it is more than 100 high).
    bool fadesTop() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildRow(const MeetingChat& row);
    QWidget* buildAnswer(const MeetingChat& row);
    void reportHeight();
    void scrollToBottom();

    bool compact_;
    Actions actions_;
    Content content_;
    bool built_ = false;
    double reported_ = -1;
    QScrollArea* scroll_;
    QWidget* stack_;
    QVBoxLayout* rows_;
    QWidget* fade_;
};

} // namespace tamsel::app
