#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "Core/Model/Meeting.h"
#include "Core/Transcription/Transcript.h"
#include "Platform/Desktop/KeyDownMonitor.h"

class QLabel;
class QSpacerItem;
class QVariantAnimation;

namespace tamsel::app {

class AppState;
class ChatBar;
class ChatSession;
class ChatSheet;
class SymbolButton;

// A meeting's chat panel around a meeting view's content: below it the ask bar (with the explanation
// line and the save notice), over it, while this form's panel is open, a scrim and the answers sheet
// rising from the bottom edge. The full form (the meeting page's) keeps the page's column, the compact
// one (the notepad's) is inset 25 on each side. While it exists it keeps this form's rows equal to the
// store's; while its panel is open Escape in its own window closes it.
class ChatWorkspace : public QWidget {
public:
    // A plain container of the content, for a view that has no meeting to chat about (yet).
    ChatWorkspace(QWidget* content, bool compact, QWidget* parent = nullptr);
    ChatWorkspace(AppState& state, Meeting meeting, std::vector<TranscriptTurn> turns, bool compact,
                  std::optional<QString> footerExplanation, QWidget* content, QWidget* parent = nullptr);
    // The meeting page's form: follows the selected meeting and its turns, with the explanation line
    // while the page shows its Notes tab.
    ChatWorkspace(AppState& state, QWidget* content, QWidget* parent = nullptr);
    ~ChatWorkspace() override;

    // The explanation line of the meeting page's Notes tab.
    static const char* notesExplanation;

    bool compact() const { return compact_; }
    // The meeting and its turns as loaded again; another meeting restarts the row observation.
    void setMeeting(Meeting meeting, std::vector<TranscriptTurn> turns);
    void setFooterExplanation(std::optional<QString> explanation);

    ChatSession* session() const { return session_.get(); }
    ChatBar* bar() const { return bar_; }
    ChatSheet* sheet() const { return sheet_; }
    QWidget* scrim() const { return scrim_; }
    QWidget* contentArea() const { return area_; }
    QWidget* footer() const { return footer_; }
    bool escapeMonitorInstalled() const { return escapeMonitor_.has_value(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildFooter(std::optional<QString> explanation);
    void observeRows();
    void render();
    // The page form's meeting, turns and explanation as the state has them now.
    void adoptSelection();
    void placeSheet();
    void followOpen(bool open);
    void installMonitor();
    void removeMonitor();

    AppState* state_ = nullptr;
    bool compact_;
    Meeting meeting_;
    std::vector<TranscriptTurn> turns_;
    std::unique_ptr<ChatSession> session_;
    std::unique_ptr<std::stop_source> observing_;
    std::optional<platform::KeyDownMonitor::Token> escapeMonitor_;
    bool followsSelection_ = false;
    bool shownOpen_ = false;
    double rise_ = 0;

    QWidget* area_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* scrim_ = nullptr;
    ChatSheet* sheet_ = nullptr;
    QWidget* footer_ = nullptr;
    QSpacerItem* footerInset_ = nullptr;
    QLabel* explanation_ = nullptr;
    ChatBar* bar_ = nullptr;
    QWidget* saveNotice_ = nullptr;
    QLabel* saveMessage_ = nullptr;
    SymbolButton* retrySaving_ = nullptr;
    QVariantAnimation* motion_ = nullptr;
};

} // namespace tamsel::app
