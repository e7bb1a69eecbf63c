#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QWidget>

#include "Core/Store/Store.h"
#include "TamselVoice/State/ActiveMeeting.h"
#include "TamselVoice/State/Detail/TranscriptPageValues.h"
#include "TamselVoice/State/MainWindow/WindowActions.h"

class QStackedWidget;
class QVBoxLayout;

namespace tamsel::app {

class AppState;
class DaylightScroll;
class DetailTopBar;
class GeneratedNotes;
class MeetingHeader;
class MeetingPageModel;
class NotesEditor;
class SaveFailureNotice;
class TranscriptPage;

// The page of one recorded meeting, the one being recorded included: the top bar with the navigation,
// the live capsule and the actions menu; the header; and the chosen tab (the user's notes, the
// cloud-written notes, the transcript), all inside the meeting's chat workspace. The page column makes
// one per meeting id and hands it each reload of the same meeting through `update`. Main thread.
class MeetingPage : public QWidget {
public:
    MeetingPage(AppState& state, const WindowActions& actions, Store::WholeMeeting whole,
                std::optional<ActiveMeeting> active, std::function<void()> requestDelete,
                QWidget* parent = nullptr);
    ~MeetingPage() override;

    const platform::UUID& meetingID() const;
    const std::optional<ActiveMeeting>& active() const;
    // The same meeting loaded again, of whose segments the first `segmentsUnchanged` are those shown.
    void update(const Store::WholeMeeting& whole, std::size_t segmentsUnchanged,
                std::optional<ActiveMeeting> active);

    // The actions menu's items, for the window and tests.
    void copy();
    void reveal();

    MeetingPageModel& model() const { return *model_; }
    DetailTopBar* topBar() const { return topBar_; }
    MeetingHeader* header() const { return header_; }
    NotesEditor* editor() const { return editor_; }
    TranscriptPage* transcript() const { return transcript_; }
    GeneratedNotes* generatedNotes() const { return generated_; }
    SaveFailureNotice* saveFailure() const { return saveFailure_; }
    QWidget* notesColumn() const { return notesColumn_; }
    QWidget* enhancedColumn() const { return enhancedColumn_; }
    // The space between the header and the tab's content now.
    double contentTopGap() const { return contentTopGap_; }

private:
    QWidget* buildNotesTabs();
    void buildMenu();
    void render();

    AppState& state_;
    std::unique_ptr<MeetingPageModel> model_;
    std::function<void()> requestDelete_;
    std::function<void()> stopMeeting_;
    DetailTopBar* topBar_;
    QStackedWidget* tabs_;
    DaylightScroll* notesScroll_ = nullptr;
    QVBoxLayout* notesContent_ = nullptr;
    QWidget* gap_ = nullptr;
    QWidget* notesColumn_ = nullptr;
    QWidget* enhancedColumn_ = nullptr;
    SaveFailureNotice* saveFailure_ = nullptr;
    NotesEditor* editor_ = nullptr;
    GeneratedNotes* generated_ = nullptr;
    MeetingHeader* header_;
    TranscriptPage* transcript_;
    std::optional<MeetingInfo> shownInfo_;
    // The change of the state's turns the transcript shows.
    std::optional<std::uint64_t> turnsVersionShown_;
    // The change of the state's meeting the page shows.
    std::optional<std::uint64_t> meetingVersionShown_;
    bool liveShown_ = false;
    double contentTopGap_ = 22;
};

} // namespace tamsel::app
