#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QWidget>

#include "Core/Model/Segment.h"
#include "Core/Transcription/DedupedSegments.h"
#include "Core/Transcription/Transcript.h"
#include "Platform/Foundation/Date.h"
#include "TamselVoice/State/Detail/CachedMinutesText.h"
#include "TamselVoice/State/Detail/TalkTotals.h"
#include "TamselVoice/State/Detail/TranscriptPageValues.h"

class QLabel;
class QVBoxLayout;

namespace tamsel::app {

class DaylightScroll;
class SpeechStripView;
class TurnColumn;

// A meeting's transcript under its painted header: the caller's header, the duration and both sides'
// talk times, the speech strip of the whole meeting, the note that only the user's side was recorded,
// and the turns. It keeps the newest turn in view while following and brings a requested moment to the
// centre, then reports it through `onFocused`. Main thread.
class TranscriptPage : public QWidget {
public:
    struct Inputs {
        platform::Date date;
        std::int64_t durationMs = 0;
        bool micOnly = false;
        bool following = false;
        double top = 22;
        std::optional<std::int64_t> focusMs;
        // How many first turns the caller knows are those of its last call; without it they are compared.
        std::optional<std::size_t> turnsUnchanged;
    };

    // Takes `header` as the first item of its column.
    TranscriptPage(QWidget* header, std::function<void()> onFocused, QWidget* parent = nullptr);

    // `segments` and `turns` are read during the call only. A live meeting's update costs what its new
    // segments and turns cost, however long the meeting has run: the echoes are taken out of the new
    // segments alone, the strip takes their spans, and the turns before the first change keep their views
    // and measures.
    void setInputs(const std::vector<Segment>& segments, const std::vector<TranscriptTurn>& turns,
                   Inputs inputs);
    // Takes the header (again) as the first item; the meeting page moves it between its tabs.
    void takeHeader(QWidget* header);

    // Each side's talk time as the page shows it.
    const TalkTimes& talkTimes() const { return talkShown_; }
    DaylightScroll* scroll() const { return scroll_; }
    TurnColumn* turns() const { return turns_; }
    QLabel* durationLabel() const { return duration_; }
    QLabel* youLabel() const { return you_; }
    QLabel* othersLabel() const { return others_; }
    QLabel* micOnlyNote() const { return micOnlyNote_; }
    SpeechStripView* strip() const { return strip_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Runs the scroll reactions the last inputs call for, once the layout is done.
    void scrollSoon();
    void applyScrolls();
    void showVisibleTurns();
    // Lets the column's new height reach the scroll area, so that a scroll can reach a turn's place.
    void settleLayout();

    std::function<void()> onFocused_;
    Inputs inputs_;
    bool inputsSet_ = false;
    DedupedSegments deduped_{Transcript::echoWindowMs};
    // How many de-duplicated segments the strip and the talk times show.
    std::size_t keptShown_ = 0;
    TalkTotals talk_;
    TalkTimes talkShown_;
    CachedMinutesText durationText_;
    TranscriptScrolling scrolling_;
    DaylightScroll* scroll_;
    QVBoxLayout* column_;
    QWidget* durationRow_;
    QLabel* duration_;
    QLabel* you_;
    QLabel* others_;
    SpeechStripView* strip_;
    QLabel* micOnlyNote_;
    TurnColumn* turns_;
    bool scrollPending_ = false;
    // Set while the visible turns are shown and the scroll keeps their words in place; a request meanwhile
    // asks for one more round.
    bool showingTurns_ = false;
    bool showTurnsAgain_ = false;
};

} // namespace tamsel::app
