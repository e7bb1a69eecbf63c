#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "TamselVoice/State/Notepad/NotepadDecisions.h"
#include "TamselVoice/State/Notepad/NotepadNotesSync.h"
#include "TamselVoice/State/NotepadContent.h"

class QAbstractButton;
class QLabel;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace tamsel::app {

class AppState;
class BarsGlyph;
class ChatWorkspace;
class GeneratedNotes;
class GlassSegment;
class MeetingLifecycleGroup;
class NotepadTranscriptList;
class NotepadTranscriptModel;
class NotesEditor;

// The companion page of one call, in both phases: over the painted header of the meeting's time of day,
// drag bar, masthead, tabs, notices, the chosen tab's body and a footer with the running recording or the
// meeting's status line. It lives as long as the notepad shows the same meeting; its only own state is the
// editor text and what was last handed on. `render` brings it up to date with the UI state. Main thread only.
class NotepadDocument : public QWidget {
public:
    using MeetingAction = std::function<void(const platform::UUID& meetingID)>;

    NotepadDocument(AppState& state, const NotepadMeeting& content, MeetingAction expand,
                    MeetingAction stopMeeting, std::function<void()> turnOnCallAudio,
                    MeetingAction openEnhanced, QWidget* parent = nullptr);
    ~NotepadDocument() override;

    const platform::UUID& meetingID() const { return meetingID_; }
    // Reads the UI state and the meeting's data, and shows them.
    void render(const NotepadMeeting& content);

    // What it shows, for its host and tests.
    bool recording() const { return recording_; }
    NotesEditor* editor() const { return editor_; }
    const std::vector<NotepadNotice>& notices() const { return notices_; }
    QString closeLabel() const;
    QString emptyTranscriptTitle() const;
    QString enhancedWaitingTitle() const;
    NotepadTranscriptList* transcriptList() const { return transcript_; }
    MeetingLifecycleGroup* statusGroup() const { return group_; }
    QAbstractButton* stopButton() const { return stop_; }
    QString timerText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildDragBar();
    QWidget* buildMasthead();
    QWidget* buildTabs();
    QWidget* buildBody();
    QWidget* buildFooter();
    void renderNotes(const MeetingNotes& notes);
    void renderNotices(const NotepadMeeting& content);
    void renderTabs();
    void renderTranscript(const std::vector<TranscriptTurn>& turns);
    void renderEnhanced(const MeetingNotes& notes);
    void renderFooter(const NotepadMeeting& content);
    void editorChanged(const QString& text);
    void updateTimer();

    AppState& state_;
    platform::UUID meetingID_;
    platform::Date startedAt_;
    // The start the title's colours were last chosen for.
    std::optional<platform::Date> paintedAt_;
    MeetingAction expand_;
    MeetingAction stopMeeting_;
    std::function<void()> turnOnCallAudio_;
    MeetingAction openEnhanced_;

    NotepadNotesSync sync_;
    bool shown_ = false;
    std::string lastUserNotes_;
    bool recording_ = false;
    std::vector<NotepadNotice> notices_;
    std::vector<TranscriptTurn> turns_;
    bool transcriptShown_ = false;

    QAbstractButton* close_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* timeRow_ = nullptr;
    QLabel* attendees_ = nullptr;
    GlassSegment* tabs_[3] = {};
    BarsGlyph* bars_ = nullptr;
    QVBoxLayout* noticeStack_ = nullptr;
    NotesEditor* editor_ = nullptr;
    QWidget* transcriptLayer_ = nullptr;
    NotepadTranscriptList* transcript_ = nullptr;
    NotepadTranscriptModel* transcriptModel_ = nullptr;
    QWidget* transcriptWaiting_ = nullptr;
    QLabel* transcriptWaitingTitle_ = nullptr;
    QWidget* enhancedLayer_ = nullptr;
    QWidget* enhancedWaiting_ = nullptr;
    QLabel* enhancedWaitingTitle_ = nullptr;
    QLabel* enhancedWaitingDetail_ = nullptr;
    QScrollArea* enhancedScroll_ = nullptr;
    GeneratedNotes* generated_ = nullptr;
    QVBoxLayout* footerStack_ = nullptr;
    ChatWorkspace* workspace_ = nullptr;
    QWidget* recordingRow_ = nullptr;
    QLabel* timer_ = nullptr;
    QAbstractButton* stop_ = nullptr;
    MeetingLifecycleGroup* group_ = nullptr;
    QTimer* clock_ = nullptr;
};

} // namespace tamsel::app
