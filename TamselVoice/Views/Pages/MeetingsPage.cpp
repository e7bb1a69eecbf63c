/*
 * Fills the meetings page anew from the state whenever something it read there changes. One
 * rendering takes a single timeline and uses it for the rows, the empty lesson and the items the
 * keys work on, so these agree with each other. Frame, key catcher and calendar button last as
 * long as the page, while what stands in the column is thrown away each time. The page also
 * remembers the last window visibility and highlighted item, to act on a change rather than at
 * each rendering.
 */
#include "TamselVoice/Views/Pages/MeetingsPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Lists/JournalKeys.h"
#include "TamselVoice/State/Timeline.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Views/Design/KeyCatcher.h"
#include "TamselVoice/Views/Design/MeetingMarks.h"
#include "TamselVoice/Views/Design/ObservedRender.h"
#include "TamselVoice/Views/Design/PaintedWords.h"
#include "TamselVoice/Views/Design/TeachingEmpty.h"
#include "TamselVoice/Views/Pages/CalendarButton.h"
#include "TamselVoice/Views/Pages/JournalKeyHandlers.h"
#include "TamselVoice/Views/Pages/MeetingRows.h"
#include "TamselVoice/Views/Pages/PageFrame.h"
#include "TamselVoice/Views/Pages/PageText.h"

namespace tamsel::app {
namespace {

// The frame's column has no spacing, so each heading brings its own margins above and below.
QWidget* meetingsHeading(const QString& text, int above, int below, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, above, 0, below);
    layout->addWidget(
        pageLabel(text, Fonts::system(21, QFont::Normal, Fonts::Design::serif), Palette::t1, holder));
    return holder;
}

} // namespace

MeetingsPage::MeetingsPage(AppState& state, const WindowActions& actions, ConfirmDelete confirmDelete,
                           QWidget* parent)
    : QWidget(parent), state_(state), actions_(actions), confirmDelete_(std::move(confirmDelete)) {
    setObjectName("meetings-page");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frame_ = new PageFrame(SidebarSection::meetings, 160, this);
    layout->addWidget(frame_);
    keys_ = new KeyCatcher({}, this);
    // Created after the frame, the catcher would be stacked over it; lowering puts it underneath.
    keys_->lower();
    calendarButton_ = new CalendarButton(CalendarButton::Look::meetings, state_, actions_, this);
    calendarButton_->hide();
    // Observing starts last because render() uses the frame, the catcher and the button.
    observeState(this, [this] { render(); });
}

void MeetingsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    requestCalendarIfUndecided();
}

void MeetingsPage::requestCalendarIfUndecided() {
    // On the main thread's next turn, and only while the page is still there.
    QTimer::singleShot(0, this, [this] {
        // The conditions are tested when the turn comes, not when it was asked for. Callers
        // needn't check first: a call made because the window was hidden ends here. No earlier
        // request is remembered, so each new showing asks again while access is undecided.
        if (isVisible() && state_.windowVisible.get() &&
            state_.calendarAccess.get() == CalendarFeed::Access::notDetermined && actions_.allowCalendar) {
            actions_.allowCalendar();
        }
    });
}

void MeetingsPage::render() {
    // The value is not used; reading it makes the page render again at each minute, which keeps
    // the day titles and countdowns current.
    state_.minute.get();
    const platform::Date now = platform::Date::now();
    const platform::Calendar calendar = platform::Calendar::current();
    const MeetingTimeline timeline = state_.meetingTimeline();
    const CalendarFeed::Access access = state_.calendarAccess.get();
    frame_->setDate(now);
    // The button is kept from one rendering to the next, so it must leave the header before
    // clear() deletes the header with all its children.
    calendarButton_->hide();
    calendarButton_->setParent(this);
    frame_->clear();
    QVBoxLayout* column = frame_->column();

    auto* header = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 32);
    headerLayout->setSpacing(8);
    QLabel* title =
        pageLabel("Meetings", Fonts::system(40, QFont::Normal, Fonts::Design::serif), Palette::t1, header);
    title->setWordWrap(true);
    PaintedWords::apply(title, now, false);
    headerLayout->addWidget(title);
    if (access == CalendarFeed::Access::granted) {
        calendarButton_->setParent(header);
        headerLayout->addWidget(calendarButton_, 0, Qt::AlignLeft);
        // Changing a widget's parent hides it, so it has to be shown again.
        calendarButton_->show();
    }
    calendarButton_->render();
    column->addWidget(header);

    // The prompt goes away at the first rendering after access is decided, whichever way.
    if (access == CalendarFeed::Access::notDetermined) {
        auto* request = new QWidget(this);
        request->setObjectName("calendar-request");
        auto* row = new QHBoxLayout(request);
        row->setContentsMargins(0, 16, 0, 16);
        row->addWidget(
            pageLabel("See your upcoming meetings here.", Fonts::system(13), Palette::t2, request));
        row->addStretch(1);
        auto* allow = new QPushButton("Allow Calendar", request);
        allow->setObjectName("allow-calendar");
        connect(allow, &QPushButton::clicked, this, [allowCalendar = actions_.allowCalendar] {
            if (allowCalendar) {
                allowCalendar();
            }
        });
        row->addWidget(allow);
        column->addWidget(request);
    }

    // Used for the focused recording and for the days below. The handlers copy the selection and
    // the id, since `row` belongs to the timeline, which ends with this rendering. The holder
    // carries the mark, so centring counts the rule in the row's height.
    auto addRecorded = [&](const MeetingRow& row) {
        const WindowSelection selection = WindowSelection::meeting(row.id);
        auto* recorded =
            new RecordedRow(row, state_, [this, selection] { state_.applySelection(selection); });
        recorded->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(recorded, &QWidget::customContextMenuRequested, this,
                [this, recorded, id = row.id](const QPoint& at) { showRowMenu(recorded, id, at); });
        QWidget* holder = makeRecordedRowWithRule(recorded, this);
        PageFrame::markRow(holder, selection);
        column->addWidget(holder);
    };
    // The focus is either a recording or a calendar event. Without one, the headings, the row and
    // the now line are all left out and the days follow the header directly.
    if (timeline.focus) {
        if (const auto* recorded = std::get_if<TimelineItem::Recorded>(&timeline.focus->value())) {
            column->addWidget(meetingsHeading("Recording", 0, 12, this));
            addRecorded(recorded->row);
        } else if (const auto* upcoming = std::get_if<TimelineItem::Upcoming>(&timeline.focus->value())) {
            column->addWidget(meetingsHeading("Next meeting", 0, 12, this));
            auto* row = new UpcomingRow(upcoming->meeting, state_, actions_, this);
            PageFrame::markRow(row, WindowSelection::event(upcoming->meeting.id));
            column->addWidget(row);
        }
        column->addSpacing(18);
        column->addWidget(new MeetingNowLine(now, this));
        column->addSpacing(18);
    }
    for (const DayGroup<MeetingRow>& day : timeline.recordedDays) {
        column->addWidget(meetingsHeading(QString::fromStdString(Timeline::dayTitle(day.day, now, calendar)),
                                          24, 10, this));
        for (const MeetingRow& row : day.items) {
            addRecorded(row);
        }
    }
    const std::vector<WindowSelection> items = timeline.selections();
    if (items.empty()) {
        column->addWidget(
            new TeachingEmpty("Record your first call.",
                              "When a call starts, Tamsel Voice offers to record it. Press Ctrl+N to "
                              "start one yourself. Let everyone on the call know when you do.",
                              "video", this));
    }
    // Takes up the spare height, so a short list stays at the top.
    column->addStretch(1);
    // Copy finds no dictation among these items, so Ctrl+C goes on its way.
    keys_->setHandlers(journalKeyHandlers(std::make_shared<JournalKeys>(state_, items, confirmDelete_)));

    const bool visible = state_.windowVisible.get();
    // The first rendering has no earlier value to compare and asks for nothing; showEvent() covers
    // that case.
    if (windowVisible_ && *windowVisible_ != visible) {
        requestCalendarIfUndecided();
    }
    windowVisible_ = visible;
    const std::optional<WindowSelection>& highlighted = state_.listSelection.get();
    // Scrolls only when the highlight moves to another item, so a minute tick doesn't pull the
    // list back to it. It waits for the next turn, after this rendering is done, and carries the
    // identity as a copy because `highlighted` refers into the state.
    if (highlighted != listSelection_ && highlighted) {
        QTimer::singleShot(
            0, this, [this, identity = PageFrame::identity(*highlighted)] { frame_->centreRow(identity); });
    }
    listSelection_ = highlighted;
}

void MeetingsPage::showRowMenu(QWidget* row, const platform::UUID& meetingID, const QPoint& at) {
    // Owned by the page: a re-rendering while the menu is open replaces the row.
    QMenu menu(this);
    QAction* remove = menu.addAction("Delete");
    const std::optional<ActiveMeeting>& active = state_.activeMeeting.get();
    // The meeting being recorded can't be deleted from here. This is decided as the menu opens.
    remove->setEnabled(!(active && active->id == meetingID));
    // The handler holds its own copies of the callback and the id, so it still works if the row is
    // replaced while the menu is open.
    connect(remove, &QAction::triggered, this, [confirm = confirmDelete_, meetingID] {
        if (confirm) {
            confirm(WindowSelection::meeting(meetingID));
        }
    });
    // The row is used for the last time here, to place the menu before exec() starts its own event
    // loop.
    menu.exec(row->mapToGlobal(at));
}

} // namespace tamsel::app
