/*
 * Builds the two kinds of row the meetings list shows, one for a calendar event and one for a
 * recording. Each row reads the state once, in its constructor, and has no code to refresh itself,
 * so a change shows only when the page makes a new row. What to show is decided by
 * MeetingRowsModel; the code here turns that into labels, buttons and colours. Clicks leave
 * through the state, the window actions or the callback handed in.
 */
#include "TamselVoice/Views/Pages/MeetingRows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "Platform/Net/LinkOpener.h"
#include "Platform/Text/DateFormatter.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Blocks/CapsuleTexts.h"
#include "TamselVoice/State/MeetingLifecycle.h"
#include "TamselVoice/State/Meetings/MeetingMinutes.h"
#include "TamselVoice/State/Pages/MeetingRowsModel.h"
#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Views/Design/Glass.h"
#include "TamselVoice/Views/Design/MeetingMarks.h"
#include "TamselVoice/Views/Design/TeachingEmpty.h"
#include "TamselVoice/Views/Pages/LiveBars.h"
#include "TamselVoice/Views/Pages/PageText.h"
#include "TamselVoice/Views/Pages/RowFeedback.h"

namespace tamsel::app {
namespace {

// No date style and a short time style give the time of day alone. The formatter is built at the
// first call and kept for later ones.
QString meetingRowTime(const platform::Date& date) {
    static const platform::DateFormatter formatter(platform::DateFormatter::Style::none,
                                                   platform::DateFormatter::Style::shortStyle);
    return QString::fromStdString(formatter.string(date));
}

QLabel* meetingRowTimeLabel(const platform::Date& date, const ThemeColor& colour, double opacity,
                            QWidget* parent) {
    QLabel* label =
        pageLabel(meetingRowTime(date), Fonts::system(12.5, QFont::Normal, Fonts::Design::monospaced), colour,
                  parent, opacity);
    // The fixed width lines titles up in both kinds of row: margin 8, time 88 and spacing 12 start
    // each title at 108.
    label->setFixedWidth(88);
    return label;
}

// The plain button over an upcoming row's title and attendees.
class UpcomingTitleArea : public QAbstractButton {
public:
    explicit UpcomingTitleArea(QWidget* parent) : QAbstractButton(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    // Without a layout there is no size to report. The minimum width of 0 lets a narrow row
    // squeeze the title before the controls to its right.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    // QAbstractButton leaves painting to its subclasses, so an override is required. It draws
    // nothing because the labels inside paint themselves.
    void paintEvent(QPaintEvent*) override {}
};

} // namespace

UpcomingRow::UpcomingRow(const CalendarMeeting& event, AppState& state, const WindowActions& actions,
                         QWidget* parent)
    : QWidget(parent) {
    setObjectName("upcoming-row");
    const platform::Date now = platform::Date::now();
    const std::optional<WindowSelection>& highlighted = state.listSelection.get();
    feedback_ = new RowFeedback(highlighted && *highlighted == WindowSelection::event(event.id), this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(12);
    column->addLayout(row, 1);
    // The rule lies inside the fixed 44, so the content above it gets what the rule leaves.
    column->addWidget(new DaylightRule(this));
    setFixedHeight(44);

    row->addWidget(meetingRowTimeLabel(event.start, Palette::t2, 1, this));
    titleArea_ = new UpcomingTitleArea(this);
    auto* titleRow = new QHBoxLayout(titleArea_);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(12);
    // Adding the label to this layout moves it from the row to the button, so a press on the text
    // reaches the button.
    titleRow->addWidget(elidedPageLabel(QString::fromStdString(event.title), Fonts::system(15, QFont::Medium),
                                        Palette::t1, this),
                        0);
    // With no attendee text the label is not made and attendeeLabel() returns null. The empty
    // fallback needs no width, so a list that doesn't fit disappears whole instead of being cut.
    if (std::optional<std::string> attendees = MeetingRowsModel::attendeeText(event.attendees)) {
        attendees_ = wholeOrFallbackLabel(QString::fromStdString(*attendees), {}, Fonts::system(12),
                                          Palette::t2, titleArea_);
        titleRow->addWidget(attendees_, 0);
    }
    titleRow->addStretch(1);
    // The id is copied because the event may be gone by the time of the click; the state is held
    // by reference and must outlive the row.
    connect(titleArea_, &QAbstractButton::clicked, this,
            [&state, id = event.id] { state.applySelection(WindowSelection::event(id)); });
    row->addWidget(titleArea_, 1);

    const MeetingRowsModel::UpcomingWhen when =
        MeetingRowsModel::upcomingWhen(event, now, platform::Calendar::current());
    const QString dayTitle = QString::fromStdString(when.dayTitle);
    // The label prefers the text with the countdown and falls back to the day alone when narrow.
    // Without a countdown both texts are the day, so its minimum width equals its preferred one.
    when_ = wholeOrFallbackLabel(when.withCountdown ? QString::fromStdString(*when.withCountdown) : dayTitle,
                                 dayTitle, Fonts::system(12), Palette::t2, this);
    row->addWidget(when_);
    // No link means no button, and joinButton() returns null.
    if (std::optional<std::string> link = offerJoinLink(event)) {
        join_ = new CapsuleButton("Join", false, this);
        connect(join_, &QAbstractButton::clicked, this,
                [link = *link] { platform::LinkOpener::installed()->open(link); });
        row->addWidget(join_);
    }
    // The whole event is copied into the handler, and an empty recordEvent makes the click do
    // nothing.
    record_ = new RecordAction(
        [recordEvent = actions.recordEvent, event] {
            if (recordEvent) {
                recordEvent(event);
            }
        },
        this);
    record_->setEnabled(MeetingRowsModel::recordEnabled(state.activeMeeting.get()));
    row->addWidget(record_);
}

RecordedRow::RecordedRow(const MeetingRow& row, AppState& state, std::function<void()> open, QWidget* parent)
    : QAbstractButton(parent), live_(false) {
    setObjectName("recorded-row");
    const platform::Date now = platform::Date::now();
    // The look settles in one place whether the row is live, how high it is and whether it has a
    // second line.
    const MeetingRowsModel::RecordedLook look = MeetingRowsModel::recordedLook(
        row, state.lifecycle(row), state.activeMeeting.get(), state.unclosedMeeting.get());
    live_ = look.live;
    const std::optional<WindowSelection>& highlighted = state.listSelection.get();
    feedback_ = new RowFeedback(highlighted && highlighted->isMeeting(row.id), this);
    connect(this, &QAbstractButton::clicked, this, [open = std::move(open)] {
        if (open) {
            open();
        }
    });
    setFixedHeight(int(look.height));
    // The title is drawn by a child label, so the button has no text of its own to be announced
    // by.
    setAccessibleName(QString::fromStdString(row.title));

    const ThemeColor& text = live_ ? Palette::ink : Palette::t1;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(12);
    layout->addWidget(
        meetingRowTimeLabel(row.startedAt, live_ ? Palette::ink : Palette::t2, live_ ? 0.7 : 1, this));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(5);
    lines->addWidget(
        elidedPageLabel(QString::fromStdString(row.title), Fonts::system(15, QFont::Medium), text, this));
    if (look.secondLine) {
        secondLine_ = elidedPageLabel(QString::fromStdString(*look.secondLine), Fonts::system(13),
                                      live_ ? Palette::ink : Palette::t2, this, live_ ? 0.75 : 1);
        // Read whole by a screen reader, however narrow the row shows it.
        secondLine_->setAccessibleName(QString::fromStdString(*look.secondLine));
        lines->addWidget(secondLine_);
    }
    layout->addLayout(lines, 1);
    // The length is worked out against the `now` of construction, while the live row's bars move
    // by their own timer.
    if (live_) {
        trailing_ = new LiveBars(state, this);
    } else {
        trailing_ = pageLabel(QString::fromStdString(meetingMinutes(row, now)),
                              Fonts::system(11, QFont::Normal, Fonts::Design::monospaced), Palette::t2, this);
    }
    layout->addWidget(trailing_);
}

// Only the live row has a background. The button paints before its children, so the fill stays
// beneath the labels and bars.
void RecordedRow::paintEvent(QPaintEvent*) {
    if (!live_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(background, Palette::orange.resolve(ThemeEnvironment::appearance(this)));
}

// The row must not be null; the holder becomes its parent and so deletes it. The rule goes below
// the row's own height, unlike in UpcomingRow, where it is part of it.
QWidget* makeRecordedRowWithRule(RecordedRow* row, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    row->setParent(holder);
    column->addWidget(row);
    if (!row->live()) {
        column->addWidget(new DaylightRule(holder));
    }
    return holder;
}

} // namespace tamsel::app
