/*
 * Builds the page of one meeting and keeps its widgets in step with the app state and the page's
 * model. On a state change, render first brings a newly loaded meeting and the active recording
 * into the model, then sets the header, the notes columns and the transcript from it. Edits travel
 * the other way, from the editor's callback into the model. A single header widget serves all
 * tabs, and render moves it into the layout being shown. Two remembered version numbers keep long
 * meetings cheap, since only what follows the unchanged segments and turns has to be taken in.
 */
#include "TamselVoice/Views/Detail/MeetingPage.h"

#include <QAction>
#include <QMenu>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "Platform/Foundation/FileViewer.h"
#include "Platform/Input/Pasteboard.h"
#include "Platform/Text/Calendar.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Detail/MeetingPageModel.h"
#include "TamselVoice/State/Detail/MeetingPageValues.h"
#include "TamselVoice/State/Notepad/NotepadDecisions.h"
#include "TamselVoice/State/UnchangedSegments.h"
#include "TamselVoice/Views/Blocks/LiveCapsule.h"
#include "TamselVoice/Views/Chat/ChatWorkspace.h"
#include "TamselVoice/Views/Design/DaylightScroll.h"
#include "TamselVoice/Views/Design/ObservedRender.h"
#include "TamselVoice/Views/Detail/DetailTopBar.h"
#include "TamselVoice/Views/Detail/MeetingHeader.h"
#include "TamselVoice/Views/Detail/SaveFailureNotice.h"
#include "TamselVoice/Views/Detail/TranscriptPage.h"
#include "TamselVoice/Views/Notes/GeneratedNotes.h"
#include "TamselVoice/Views/Notes/NotesEditor.h"

namespace tamsel::app {
namespace {

// The layout is installed on `owner`, which owns it from then on. The top alignment keeps the
// children together at the top instead of spreading them over spare height.
QVBoxLayout* detailColumn(QWidget* owner, int spacing) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    return column;
}

} // namespace

// `whole` and `active` are moved into the model first, so the body reads the meeting from model_.
// The stop callback is copied out of `actions`, as the page keeps no reference to it.
MeetingPage::MeetingPage(AppState& state, const WindowActions& actions, Store::WholeMeeting whole,
                         std::optional<ActiveMeeting> active, std::function<void()> requestDelete,
                         QWidget* parent)
    : QWidget(parent), state_(state),
      model_(std::make_unique<MeetingPageModel>(state, actions, std::move(whole), std::move(active))),
      requestDelete_(std::move(requestDelete)), stopMeeting_(actions.stopMeeting) {
    setObjectName("meeting-page");
    const platform::Date date = model_->meeting().startedAt;
    auto* content = new QWidget;
    auto* stack = detailColumn(content, 0);
    topBar_ = new DetailTopBar(state_, date, content);
    stack->addWidget(topBar_);
    tabs_ = new QStackedWidget(content);
    stack->addWidget(tabs_, 1);

    // Must exist before buildNotesTabs, which puts it at the top of the notes layout.
    header_ = new MeetingHeader(state_, *model_, content);
    tabs_->addWidget(buildNotesTabs());
    // Starts without a header; render hands it over when the transcript tab is chosen. The
    // callback withdraws the focus request once it was handled, so a later render does not ask for
    // the same moment again.
    transcript_ = new TranscriptPage(nullptr, [this] {
        if (state_.transcriptFocusMs.get()) {
            state_.applyTranscriptFocusMs(std::nullopt);
        }
    });
    tabs_->addWidget(transcript_);
    buildMenu();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ChatWorkspace(state_, content, this));

    model_->show();
    editor_->setBoundText(QString::fromStdString(model_->notesText()));
    // Set only after the first text is in place, so filling the editor cannot reach the model as
    // an edit.
    editor_->onTextChange = [this](const QString& text) { model_->editorChanged(text.toStdString()); };
    // Comes last, because render uses the model and all the widgets made above.
    observeState(this, [this] { render(); });
}

// Members are destroyed before the QWidget base, whose destructor would delete the children, so
// without this body model_ would be gone while the header still refers to it.
MeetingPage::~MeetingPage() {
    // The widgets go before the model they work on: a title field that has the focus is told it lost it
    // while it is deleted, and commits to the model.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

const platform::UUID& MeetingPage::meetingID() const {
    return model_->meeting().id;
}

const std::optional<ActiveMeeting>& MeetingPage::active() const {
    return model_->active();
}

// The user's notes and the cloud-written notes share this one scrolled page of the stack; render
// shows one column and hides the other. The returned scroll area is what render makes current for
// both.
QWidget* MeetingPage::buildNotesTabs() {
    auto* content = new QWidget;
    notesContent_ = detailColumn(content, 0);
    notesContent_->addWidget(header_);
    // Has no height of its own here; render sets it from contentTopGap_.
    gap_ = new QWidget(content);
    notesContent_->addWidget(gap_);

    notesColumn_ = new QWidget(content);
    notesColumn_->setObjectName("meeting-notes-column");
    QVBoxLayout* notes = detailColumn(notesColumn_, 16);
    saveFailure_ = new SaveFailureNotice(state_, notesColumn_);
    notes->addWidget(saveFailure_);
    editor_ = new NotesEditor(NotesEditor::Typography::page, notesColumn_);
    editor_->setObjectName("meeting-notes-editor");
    editor_->setMaximumWidth(720);
    editor_->setMinimumHeight(380);
    // Pulled up by half the leading, so the first line's text sits where the gap ends.
    auto* editorHolder = new QWidget(notesColumn_);
    auto* editorStack = detailColumn(editorHolder, 0);
    // The cast drops the fraction: a leading of 9 gives -4.5 and so a margin of -4. The separate
    // holder keeps the shift to the editor, leaving the failure notice above it in place.
    editorStack->setContentsMargins(0, int(-NotesEditor::leading(NotesEditor::Typography::page) / 2), 0, 0);
    editorStack->addWidget(editor_);
    notes->addWidget(editorHolder);
    notesContent_->addWidget(notesColumn_);

    enhancedColumn_ = new QWidget(content);
    enhancedColumn_->setObjectName("meeting-enhanced-column");
    QVBoxLayout* enhanced = detailColumn(enhancedColumn_, 16);
    generated_ = new GeneratedNotes(std::string(), false, enhancedColumn_);
    generated_->setObjectName("meeting-generated-notes");
    enhanced->addWidget(generated_);
    notesContent_->addWidget(enhancedColumn_);

    notesScroll_ = new DaylightScroll(SidebarSection::meetings, model_->meeting().startedAt, 160, 12, 54, 24,
                                      0, content);
    return notesScroll_;
}

void MeetingPage::buildMenu() {
    QMenu* menu = topBar_->actionsButton()->menu();
    // Worked out each time the menu opens, so the facts and the enabled states are those of that
    // moment and render need not touch the menu.
    QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        const Meeting& meeting = model_->meeting();
        const bool live = model_->live();
        const std::string when =
            MeetingPageValues::when(meeting, live, platform::Date::now(), platform::Calendar::current());
        // The talk times are those the transcript shows, whose echoes are already taken out.
        MeetingInfo info{MeetingPageValues::infoFacts(meeting, when, model_->durationMs()),
                         transcript_->talkTimes(), meeting.attendees};
        const bool enabled = model_->copyAndDeleteEnabled();
        // The actions are found by the object names set further down, so a name has to change in
        // both places. Rename and reveal are left as they are.
        for (QAction* action : menu->actions()) {
            if (action->objectName() == "meeting-copy" || action->objectName() == "meeting-delete") {
                action->setEnabled(enabled);
            }
        }
        // The facts are worked out again only when what they come from changed.
        if (shownInfo_ == info) {
            return;
        }
        // An empty shownInfo_ equals no info, so the first opening gets here and fills the
        // submenu.
        QMenu* facts = menu->findChild<QMenu*>("meeting-info");
        facts->clear();
        for (const std::string& line : info.lines()) {
            QAction* entry = facts->addAction(QString::fromStdString(line));
            entry->setEnabled(false);
        }
        shownInfo_ = std::move(info);
    });
    // Made a child of `menu`, as addMenu takes no ownership and the handler above looks it up with
    // findChild.
    auto* facts = new QMenu("Meeting info", menu);
    facts->setObjectName("meeting-info");
    facts->setIcon(detailSymbolIcon("calendar", this));
    menu->addMenu(facts);
    menu->addSeparator();
    // The local `copy` hides the method of that name, hence the explicit this->copy() in the
    // lambda.
    QAction* copy =
        menu->addAction(detailSymbolIcon("doc.on.doc", this), "Copy", this, [this] { this->copy(); });
    copy->setObjectName("meeting-copy");
    QAction* rename = menu->addAction(detailSymbolIcon("pencil", this), "Rename", this,
                                      [this] { header_->beginRenaming(); });
    rename->setObjectName("meeting-rename");
    QAction* reveal = menu->addAction(detailSymbolIcon("folder", this), "Show recording in the file manager",
                                      this, [this] { this->reveal(); });
    reveal->setObjectName("meeting-reveal");
    menu->addSeparator();
    QAction* remove = menu->addAction(detailSymbolIcon("trash", this), "Delete", this, [this] {
        // Calling an empty std::function would throw.
        if (requestDelete_) {
            requestDelete_();
        }
    });
    remove->setObjectName("meeting-delete");
}

// Checks again although the menu disables its action: that state dates from the menu's opening,
// and this can also be called without the menu.
void MeetingPage::copy() {
    if (model_->copyAndDeleteEnabled()) {
        model_->copy(*platform::Pasteboard::installed());
    }
}

void MeetingPage::reveal() {
    model_->reveal(*platform::FileViewer::installed());
}

void MeetingPage::update(const Store::WholeMeeting& whole, std::size_t segmentsUnchanged,
                         std::optional<ActiveMeeting> active) {
    // The editor is bound again only when the model's update returns true; after other reloads its
    // text is left alone.
    if (model_->update(whole, segmentsUnchanged, std::move(active))) {
        editor_->setBoundText(QString::fromStdString(model_->notesText()));
    }
}

void MeetingPage::render() {
    // The same meeting comes back through the state after every reload; another one is the column's
    // business (it makes a new page).
    const std::optional<Store::WholeMeeting>& loaded = state_.selectedMeeting.get();
    std::optional<ActiveMeeting> active = state_.activeMeeting.get();
    // A recording of another meeting counts as none for this page.
    if (active && active->id != meetingID()) {
        active.reset();
    }
    const std::uint64_t meetingVersion = state_.selectedMeetingVersion();
    if (loaded && loaded->meeting.id == meetingID() && meetingVersion != meetingVersionShown_) {
        // The state numbers its loads, so only a new one is looked at, and only its segments after those
        // that stayed since the one shown are copied. The first is compared, as the page was made from
        // whatever its maker held.
        const Store::WholeMeeting& shown = model_->whole();
        const std::size_t kept = meetingVersionShown_
                                     ? state_.selectedSegmentsUnchangedSince(*meetingVersionShown_)
                                     : unchangedSegments(shown.segments, loaded->segments);
        // Stored only after `kept` was counted from the old version, and even if nothing differs
        // below, so the next count starts from this load.
        meetingVersionShown_ = meetingVersion;
        // Equal lists give a `kept` that matches both sizes. With 40 segments shown and 43 loaded,
        // a `kept` of 40 differs from 43; with 43 shown and 40 loaded it differs from the shown
        // size, so removals are noticed too.
        if (kept != shown.segments.size() || kept != loaded->segments.size() ||
            loaded->meeting != shown.meeting || loaded->notes != shown.notes ||
            loaded->speakerTurns != shown.speakerTurns) {
            update(*loaded, kept, active);
        }
    }
    // Runs with or without a new load, so a recording that starts or ends by itself still reaches
    // the model.
    if (active != model_->active()) {
        model_->setActive(std::move(active));
    }

    const PageTab tab = state_.pageTab.get();
    const std::vector<TranscriptTurn>& turns = state_.selectedTurns.get();
    const std::optional<std::int64_t> focus = state_.transcriptFocusMs.get();
    // Read with the value dropped: the `when` text below depends on the present time, so it can go
    // stale while the meeting stays the same.
    state_.minute.get();
    const Meeting& meeting = model_->meeting();
    const MeetingNotes& notes = model_->whole().notes;
    const bool live = model_->live();
    const bool running = state_.enhancementOperation(meeting.id).has_value();
    const bool showsLifecycle = MeetingPageValues::showsLifecycle(tab, live, meeting, notes, running);
    // Worked out once for both the gap above the notes and the transcript's top margin, so the
    // distance is the same on each tab.
    contentTopGap_ = MeetingPageValues::contentTopGap(meeting.captureError.has_value(), showsLifecycle);
    header_->render(
        MeetingPageValues::when(meeting, live, platform::Date::now(), platform::Calendar::current()),
        showsLifecycle);

    // The capsule is replaced only when the live state flips, not on every render. It gets its own
    // copy of the stop callback.
    if (live != liveShown_) {
        liveShown_ = live;
        topBar_->setCapsule(live ? new LiveCapsule(model_->active()->startedAt,
                                                   [stop = stopMeeting_] {
                                                       if (stop) {
                                                           stop();
                                                       }
                                                   })
                                 : nullptr);
    }

    gap_->setFixedHeight(int(contentTopGap_));
    saveFailure_->setMessage(state_.notesSaveFailure(meeting.id));
    // Passed with its length, so the text need not end in a null byte.
    editor_->setPlaceholder(
        QString::fromUtf8(notepadPlaceholder(live).data(), int(notepadPlaceholder(live).size())));
    const std::optional<std::string> markdown = notes.readableMarkdown();
    generated_->setVisible(markdown.has_value());
    // The same markdown is not set again, and without readable markdown the widget is hidden with
    // its last text kept.
    if (markdown && *markdown != generated_->markdown()) {
        generated_->setMarkdown(*markdown);
    }
    notesColumn_->setVisible(tab == PageTab::notes);
    enhancedColumn_->setVisible(tab == PageTab::enhanced);

    if (tab == PageTab::transcript) {
        transcript_->takeHeader(header_);
        tabs_->setCurrentWidget(transcript_);
    } else {
        // Once the transcript has taken the header, indexOf gives -1 here and the header is put
        // back first. Between the two notes tabs it is already at 0 and stays.
        if (notesContent_->indexOf(header_) != 0) {
            notesContent_->insertWidget(0, header_);
            header_->show();
        }
        tabs_->setCurrentWidget(notesScroll_);
    }
    // The transcript gets its inputs on whichever tab is shown, so the menu's talk times are
    // current even if the transcript was never opened.
    const std::vector<Segment>& segments = model_->whole().segments;
    TranscriptPage::Inputs inputs;
    inputs.date = meeting.startedAt;
    inputs.durationMs = model_->durationMs();
    inputs.micOnly = MeetingPageValues::micOnly(meeting.others.audioURL);
    inputs.following = live;
    inputs.top = contentTopGap_;
    inputs.focusMs = focus;
    // Asked against the version of the last call, so it must come before that is overwritten. On
    // the first render the count stays empty and the transcript compares the turns itself.
    if (turnsVersionShown_) {
        inputs.turnsUnchanged = state_.selectedTurnsUnchangedSince(*turnsVersionShown_);
    }
    turnsVersionShown_ = state_.selectedTurnsVersion();
    transcript_->setInputs(segments, turns, std::move(inputs));
}

} // namespace tamsel::app
