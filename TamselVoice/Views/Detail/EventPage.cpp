/*
 * Builds the page of one calendar event and keeps the parts that depend on time or state up to
 * date. The constructor makes the lasting widgets, and render, registered through observeState,
 * replaces the offer and updates the notices. The model holds the event and the notes: its text
 * fills the editor once, and edits go back to it through onTextChange. The menu's facts are worked
 * out when the menu opens.
 */
#include "TamselVoice/Views/Detail/EventPage.h"

#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include "Platform/Text/Calendar.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Detail/EventPageModel.h"
#include "TamselVoice/State/Detail/EventPageValues.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Views/Blocks/MeetingLinkIcon.h"
#include "TamselVoice/Views/Blocks/MetaLine.h"
#include "TamselVoice/Views/Blocks/OfferCapsule.h"
#include "TamselVoice/Views/Blocks/PageTitle.h"
#include "TamselVoice/Views/Design/DaylightScroll.h"
#include "TamselVoice/Views/Design/ObservedRender.h"
#include "TamselVoice/Views/Detail/DetailTopBar.h"
#include "TamselVoice/Views/Detail/SaveFailureNotice.h"
#include "TamselVoice/Views/Notes/NotesEditor.h"
#include "TamselVoice/Views/Pages/PageText.h"

namespace tamsel::app {

EventPage::EventPage(CalendarMeeting event, std::string notes, AppState& state, std::function<void()> record,
                     QWidget* parent)
    : QWidget(parent), state_(state),
      model_(std::make_unique<EventPageModel>(state, std::move(event), std::move(notes))),
      record_(std::move(record)) {
    setObjectName("event-page");
    // The event parameter has been moved into the model and must not be read any more; the rest of
    // the constructor takes the event from there.
    const CalendarMeeting& shown = model_->event();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    topBar_ = new DetailTopBar(state_, shown.start, this);
    layout->addWidget(topBar_);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Stays empty for an event without a video link, so the meta line gets no service name.
    std::optional<std::string> service;
    if (shown.videoURL) {
        service = serviceName(*shown.videoURL);
    }
    // Worked out once for the meta line, which render leaves alone; the menu works out its own at
    // each opening.
    const std::string when =
        EventPageValues::when(shown, platform::Date::now(), platform::Calendar::current());
    auto* meta =
        new MetaLine(shown.start, service, {when}, shown.attendees, makeMeetingLinkIcon(shown), content);
    meta->setObjectName("event-meta");
    column->addWidget(meta);
    auto* title = new PageTitle(QString::fromStdString(shown.title), shown.start, content);
    title->setObjectName("event-title");
    column->addWidget(title);
    column->addSpacing(20);
    // A layout of its own keeps the offer's place in the column, so render can swap the capsule
    // without searching for an index. The ended notice shares the slot.
    offerSlot_ = new QVBoxLayout;
    offerSlot_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(offerSlot_);
    ended_ = pageLabel("No recording for this meeting.", Fonts::system(13), Palette::t2, content);
    ended_->setObjectName("event-no-recording");
    offerSlot_->addWidget(ended_);
    saveFailure_ = new SaveFailureNotice(state_, content);
    saveFailure_->setContentsMargins(0, 22, 0, 0);
    column->addWidget(saveFailure_);
    column->addSpacing(24);
    editor_ = new NotesEditor(NotesEditor::Typography::page, content);
    editor_->setObjectName("event-notes-editor");
    editor_->setPlaceholder("Start writing\u2026");
    editor_->setMaximumWidth(720);
    editor_->setMinimumHeight(380);
    column->addWidget(editor_);
    layout->addWidget(
        new DaylightScroll(SidebarSection::meetings, shown.start, 160, 12, 54, 90, 70, content, this), 1);
    buildMenu();

    // The order matters: the editor is filled before the callback is set, so setBoundText cannot
    // reach the model as an edit by way of it.
    model_->show();
    editor_->setBoundText(QString::fromStdString(model_->notesText()));
    editor_->onTextChange = [this](const QString& text) { model_->editorChanged(text.toStdString()); };
    // Comes last because render uses the offer slot, the ended notice and the failure notice,
    // which must exist by then.
    observeState(this, [this] { render(); });
}

// Defined here because the header only declares EventPageModel, and unique_ptr needs the complete
// type to delete it.
EventPage::~EventPage() = default;

const CalendarMeeting& EventPage::event() const {
    return model_->event();
}

void EventPage::buildMenu() {
    QMenu* menu = topBar_->actionsButton()->menu();
    auto* facts = new QMenu("Meeting info", menu);
    facts->setObjectName("meeting-info");
    facts->setIcon(detailSymbolIcon("calendar", this));
    menu->addMenu(facts);
    // Tied to the outer menu, so the entries are in place before the submenu can be opened. They
    // are made anew because their wording depends on the current time.
    QObject::connect(menu, &QMenu::aboutToShow, this, [this, facts] {
        // Deletes the actions this menu owns, so repeated openings do not pile up entries.
        facts->clear();
        const std::string when =
            EventPageValues::when(model_->event(), platform::Date::now(), platform::Calendar::current());
        for (const std::string& entry : EventPageValues::infoEntries(model_->event(), when)) {
            // Disabled because the entries are facts to read and have no action behind them.
            facts->addAction(QString::fromStdString(entry))->setEnabled(false);
        }
    });
}

void EventPage::render() {
    // The minute tick redraws the offer, its countdown and the day title.
    state_.minute.get();
    // One reading of the clock serves both the decision and the capsule, so the two cannot
    // disagree at the moment the event ends.
    const platform::Date now = platform::Date::now();
    const bool offering = EventPageValues::offersRecording(model_->event(), now);
    // The capsule is replaced on each run, even if it is still offered, so a pointer from offer()
    // lasts only until the next render.
    delete offer_;
    offer_ = nullptr;
    if (offering) {
        // record_ is passed without a move, since later runs need it for the next capsule.
        offer_ = new OfferCapsule(model_->event(), now, record_, this);
        offer_->setObjectName("event-offer");
        // Index 0 puts it ahead of the ended notice, which stays in the slot and is just hidden.
        offerSlot_->insertWidget(0, offer_, 0, Qt::AlignLeft);
    }
    ended_->setVisible(!offering);
    saveFailure_->setMessage(state_.notesSaveFailure(model_->event().id));
}

} // namespace tamsel::app
