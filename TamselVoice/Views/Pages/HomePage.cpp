/*
 * Builds the home page from the app's state: heading with the dictation hint, today's strips and
 * legend, the next meeting, then the recent captures or, without any, two lessons. The constructor
 * makes the lasting parts and hands render() to observeState(); render() then empties the frame
 * and creates each section anew from the state values it reads. One time, taken at the start of
 * render(), goes to the sections that need it, so they agree with each other. The calendar button
 * is the one row widget that is kept, and has to leave its row before the frame is cleared. Clicks
 * go back out through the app state or through the window actions, which are checked for being set
 * before they are called.
 */
#include "TamselVoice/Views/Pages/HomePage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "Platform/Net/LinkOpener.h"
#include "Platform/Text/DateFormatter.h"
#include "Platform/Text/DateSkeleton.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Blocks/CapsuleTexts.h"
#include "TamselVoice/State/Design/AppIdentity.h"
#include "TamselVoice/State/Design/MeetingCountdown.h"
#include "TamselVoice/State/Home/HomeDay.h"
#include "TamselVoice/State/Home/RecentCapture.h"
#include "TamselVoice/State/Pages/HomePageModel.h"
#include "TamselVoice/State/Timeline.h"
#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Symbols.h"
#include "TamselVoice/Views/Design/AppIcons.h"
#include "TamselVoice/Views/Design/Glass.h"
#include "TamselVoice/Views/Design/MeetingMarks.h"
#include "TamselVoice/Views/Design/ObservedRender.h"
#include "TamselVoice/Views/Design/PaintedWords.h"
#include "TamselVoice/Views/Design/SpeechStripView.h"
#include "TamselVoice/Views/Design/TeachingEmpty.h"
#include "TamselVoice/Views/Pages/CalendarButton.h"
#include "TamselVoice/Views/Pages/HeroKeycap.h"
#include "TamselVoice/Views/Pages/HomeDayStrip.h"
#include "TamselVoice/Views/Pages/PageFrame.h"
#include "TamselVoice/Views/Pages/PageText.h"

namespace tamsel::app {
namespace {

// The style `none` leaves out the date, so only the time of day is shown. The formatter is static:
// built on the first call and reused by every row after it.
QString homeShortTime(const platform::Date& date) {
    static const platform::DateFormatter formatter(platform::DateFormatter::Style::none,
                                                   platform::DateFormatter::Style::shortStyle);
    return QString::fromStdString(formatter.string(date));
}

// Makes a row or column with space only above and below, so its contents line up with the page's
// own left and right edges. The new layout comes back through `layout`, which the caller fills;
// the section owns it.
QWidget* homeSection(QWidget* parent, int above, int below, QBoxLayout*& layout, bool horizontal) {
    auto* section = new QWidget(parent);
    if (horizontal) {
        layout = new QHBoxLayout(section);
    } else {
        layout = new QVBoxLayout(section);
    }
    layout->setContentsMargins(0, above, 0, below);
    return section;
}

// A symbol drawn square at the height of its line, or a small drawn shape in its place.
class HomeLegendIcon : public QWidget {
public:
    // An empty symbol selects the drawn shape. The colour is kept by reference and resolved at
    // paint time, so it follows the appearance, but the ThemeColor passed in must outlive the
    // icon; callers here pass palette entries.
    HomeLegendIcon(QString symbol, const ThemeColor& colour, double opacity, QSize size, QWidget* parent)
        : QWidget(parent), symbol_(std::move(symbol)), colour_(colour), opacity_(opacity) {
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ink = colour_.resolve(ThemeEnvironment::appearance(this));
        ink.setAlphaF(float(ink.alphaF() * opacity_));
        // Fills the whole widget, so the size given to the constructor is also the shape's size:
        // the legend's 14 by 7 makes a small bar with corners of 2.
        if (symbol_.isEmpty()) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 2, 2);
            painter.fillPath(shape, ink);
            return;
        }
        Symbols::draw(painter, symbol_, QRectF(rect()), ink);
    }

private:
    QString symbol_;
    const ThemeColor& colour_;
    double opacity_;
};

// A plain button over a whole row: no look of its own.
class HomeRowButton : public QAbstractButton {
public:
    explicit HomeRowButton(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    // The row is as large as its contents. Without a layout it has no size to suggest, so the
    // layout should be installed before the row is measured.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    // Width 0 lets a row become narrower than its text, which leaves the elided labels to shorten
    // instead of forcing the page wider.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    // QAbstractButton leaves painting pure virtual, so this has to exist. It draws nothing because
    // the child labels and icons are the whole look.
    void paintEvent(QPaintEvent*) override {}
};

// Two lessons side by side when the page is wide enough, else one under the other.
class HomeLessons : public QWidget {
public:
    // Takes ownership of both lessons by making them its children; callers may create them without
    // a parent. There is no layout object: resizeEvent() places them by hand.
    HomeLessons(QWidget* first, QWidget* second, QWidget* parent)
        : QWidget(parent), first_(first), second_(second) {
        first_->setParent(this);
        second_->setParent(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    bool sideBySide() const { return sideBySide_; }
    bool hasHeightForWidth() const override { return true; }
    // Has to use the same test and the same gaps as resizeEvent(), or the page would reserve a
    // height that doesn't match the placement. With lessons 120 and 100 high it answers 120 side
    // by side and 120 + 16 + 100 = 236 stacked.
    int heightForWidth(int width) const override {
        if (fitsSideBySide(width)) {
            return std::max(first_->sizeHint().height(), second_->sizeHint().height());
        }
        return first_->sizeHint().height() + 16 + second_->sizeHint().height();
    }
    QSize sizeHint() const override {
        return {first_->sizeHint().width() + 40 + second_->sizeHint().width(), heightForWidth(width())};
    }

protected:
    // Each lesson gets the size it suggests and isn't stretched to fill the width. Only the second
    // one moves between the two arrangements.
    void resizeEvent(QResizeEvent*) override {
        sideBySide_ = fitsSideBySide(width());
        const QSize a = first_->sizeHint();
        const QSize b = second_->sizeHint();
        first_->setGeometry(0, 0, a.width(), a.height());
        if (sideBySide_) {
            second_->setGeometry(a.width() + 40, 0, b.width(), b.height());
        } else {
            second_->setGeometry(0, a.height() + 16, b.width(), b.height());
        }
    }

private:
    // The 40 is the gap between the two. Lessons 300 and 320 wide need 660: at 660 they stand side
    // by side, at 659 they stack.
    bool fitsSideBySide(int width) const {
        return width >= first_->sizeHint().width() + 40 + second_->sizeHint().width();
    }

    QWidget* first_;
    QWidget* second_;
    // Holds the arrangement of the last resize, and true before the first one.
    bool sideBySide_ = true;
};

} // namespace

// The frame and the calendar button have to exist before render() is registered, because render()
// uses both without checking them. The button starts hidden, as it has no row yet.
HomePage::HomePage(AppState& state, const WindowActions& actions, QWidget* parent)
    : QWidget(parent), state_(state), actions_(actions) {
    setObjectName("home-page");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frame_ = new PageFrame(SidebarSection::home, 180, this);
    layout->addWidget(frame_);
    calendarButton_ = new CalendarButton(CalendarButton::Look::home, state_, actions_, this);
    calendarButton_->hide();
    observeState(this, [this] { render(); });
}

void HomePage::render() {
    // The value is dropped and the time comes from the clock on the next line; the read itself is
    // what ties render() to the minute, so it must not be removed as unused.
    state_.minute.get();
    const platform::Date now = platform::Date::now();
    const platform::Calendar calendar = platform::Calendar::current();
    const HomeDay day(state_.calendarMeetings.get(), now, calendar);
    frame_->setDate(now);
    // The calendar button outlives the rows it sits in, so its checklist keeps its anchor.
    calendarButton_->hide();
    // A Qt widget deletes its children, so a button still sitting in the old row would go when
    // that row does. Moving it to the page has to come before clear().
    calendarButton_->setParent(this);
    frame_->clear();
    QVBoxLayout* column = frame_->column();
    column->addWidget(makeHeading(now));
    column->addWidget(makeTodayRow());
    column->addWidget(new HomeDayStrip(day, state_, now, this));
    // Takes the same start and end as the day strip above it, so a moment has the same span behind
    // it in both.
    column->addWidget(
        new SpeechStripView(HomePageModel::allSpeech(state_.dictations.get(), state_.homeSpeech.get()),
                            day.start, day.end, std::nullopt, false, this));
    column->addWidget(makeLegend());
    // Null means there is nothing to say about a next meeting, and the column then closes up
    // without a gap.
    if (QWidget* next = makeNextMeeting(now, day)) {
        column->addWidget(next);
    }
    QBoxLayout* capturesLayout = nullptr;
    QWidget* heading = homeSection(this, 32, 12, capturesLayout, false);
    capturesLayout->addWidget(pageLabel(
        "Recent captures", Fonts::system(26, QFont::Normal, Fonts::Design::serif), Palette::t1, heading));
    column->addWidget(heading);
    column->addWidget(makeCaptures(now));
    column->addStretch(1);
}

QWidget* HomePage::makeHeading(const platform::Date& now) {
    QBoxLayout* layout = nullptr;
    QWidget* section = homeSection(this, 0, 0, layout, false);
    layout->setSpacing(8);
    QLabel* title =
        pageLabel("Your day.", Fonts::system(40, QFont::Normal, Fonts::Design::serif), Palette::t1, section);
    title->setWordWrap(true);
    PaintedWords::apply(title, now, false);
    layout->addWidget(title);
    auto* line = new QHBoxLayout;
    line->setSpacing(16);
    QLabel* date = pageLabel(
        QString::fromStdString(platform::formattedDate(now, "MMMMEEEEd", platform::Calendar::current())),
        Fonts::system(16), Palette::t2, section);
    PaintedWords::apply(date, now, true);
    line->addWidget(date);
    line->addStretch(1);
    // The hint depends on both shortcuts and on the access to them, all read here, and supplies
    // the sentence and the key cap together so that the two match.
    const HomePageModel::DictateHint hint = HomePageModel::dictateHint(
        state_.holdShortcut.get(), state_.toggleShortcut.get(), state_.shortcutAccess.get());
    QLabel* hintLabel = pageLabel(QString::fromStdString(hint.text), Fonts::system(12), Palette::t2, section);
    hintLabel->setObjectName("dictate-hint");
    PaintedWords::apply(hintLabel, now, true);
    line->addWidget(hintLabel);
    // A cap of 92 at scale 0.32 is 29.44 wide and just fits the frame of 30. Its shadow reaches 12
    // × 0.32 = 3.84 further, past the frame's edge.
    auto* keycap = new HeroKeycap(hint.keycap, 92, 0.32, 30, section);
    // The legend only counts when there is no shortcut, since the cap prefers the shortcut's own
    // text.
    if (!hint.keycap) {
        keycap->setLegend(QString::fromStdString(hint.legend));
    }
    line->addWidget(keycap);
    layout->addLayout(line);
    return section;
}

QWidget* HomePage::makeTodayRow() {
    QBoxLayout* layout = nullptr;
    QWidget* section = homeSection(this, 28, 14, layout, true);
    layout->addWidget(
        pageLabel("Today", Fonts::system(26, QFont::Normal, Fonts::Design::serif), Palette::t1, section), 0,
        Qt::AlignVCenter);
    layout->addStretch(1);
    const bool granted = state_.calendarAccess.get() == CalendarFeed::Access::granted;
    if (granted) {
        // Setting a parent hides a widget in Qt, so show() has to come after the button is placed
        // in the new row.
        calendarButton_->setParent(section);
        layout->addWidget(calendarButton_, 0, Qt::AlignVCenter);
        calendarButton_->show();
    } else {
        // Without calendar access the button stays a hidden child of the page, out of this row but
        // ready for a later render.
        calendarButton_->setParent(this);
        calendarButton_->hide();
    }
    // Called in both cases, so the button's own contents are brought up to date even while it is
    // hidden.
    calendarButton_->render();
    return section;
}

QWidget* HomePage::makeLegend() {
    QBoxLayout* layout = nullptr;
    QWidget* section = homeSection(this, 0, 24, layout, true);
    layout->setSpacing(24);
    const QFont font = Fonts::system(11);
    auto* meetings = new QHBoxLayout;
    meetings->setSpacing(6);
    // The empty symbol gives the drawn bar, in the same palette colour as the meeting bars of the
    // strip, so the key matches what it explains.
    meetings->addWidget(new HomeLegendIcon({}, Palette::others, 0.7, QSize(14, 7), section), 0,
                        Qt::AlignVCenter);
    meetings->addWidget(pageLabel("Calendar meetings", font, Palette::t2, section));
    layout->addLayout(meetings);
    auto* speech = new QHBoxLayout;
    speech->setSpacing(6);
    speech->addWidget(new HomeLegendIcon("waveform", Palette::orangeText, 1, QSize(12, 12), section), 0,
                      Qt::AlignVCenter);
    speech->addWidget(pageLabel("Captured speech", font, Palette::orangeText, section));
    layout->addLayout(speech);
    layout->addStretch(1);
    return section;
}

// Turns the model's answer into a widget, one branch for each kind: a meeting row, a prompt for
// access or a plain message. Anything else gives null, which render() skips.
QWidget* HomePage::makeNextMeeting(const platform::Date& now, const HomeDay& day) {
    const HomePageModel::NextMeeting next =
        HomePageModel::nextMeeting(state_.upcoming.get(), state_.calendarAccess.get(), day, now);
    if (const auto* row = std::get_if<HomePageModel::NextMeetingRow>(&next)) {
        return makeUpcoming(row->meeting, now);
    }
    QBoxLayout* layout = nullptr;
    if (std::holds_alternative<HomePageModel::AllowCalendarPrompt>(next)) {
        QWidget* section = homeSection(this, 16, 16, layout, true);
        layout->addWidget(
            pageLabel("See your calendar’s meetings here.", Fonts::system(13), Palette::t2, section));
        layout->addStretch(1);
        auto* allow = new QPushButton("Allow Calendar", section);
        allow->setObjectName("allow-calendar");
        // The action is copied into the handler, which runs long after this call. It may be unset,
        // and a click then does nothing.
        connect(allow, &QPushButton::clicked, this, [allowCalendar = actions_.allowCalendar] {
            if (allowCalendar) {
                allowCalendar();
            }
        });
        layout->addWidget(allow);
        return section;
    }
    if (const auto* message = std::get_if<HomePageModel::NoMoreMeetings>(&next)) {
        QWidget* section = homeSection(this, 16, 16, layout, false);
        QLabel* label =
            pageLabel(QString::fromStdString(message->text), Fonts::system(13), Palette::t2, section);
        label->setObjectName("next-meeting-message");
        layout->addWidget(label);
        return section;
    }
    return nullptr;
}

// The row lies between two rules. Label and title are there for any meeting; countdown, join and
// record are added only for one that starts today.
QWidget* HomePage::makeUpcoming(const CalendarMeeting& meeting, const platform::Date& now) {
    const platform::Calendar calendar = platform::Calendar::current();
    auto* holder = new QWidget(this);
    holder->setObjectName("home-upcoming");
    auto* rules = new QVBoxLayout(holder);
    rules->setContentsMargins(0, 0, 0, 0);
    rules->setSpacing(0);
    rules->addWidget(new DaylightRule(holder));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 14, 0, 14);
    row->setSpacing(12);
    rules->addLayout(row);
    rules->addWidget(new DaylightRule(holder));

    QLabel* label = pageLabel(QString::fromStdString(HomePageModel::upNextLabel(meeting, now, calendar)),
                              Fonts::system(12), Palette::t2, holder);
    label->setObjectName("up-next-label");
    row->addWidget(label);
    auto* title = new HomeRowButton(holder);
    auto* titleColumn = new QVBoxLayout(title);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(3);
    titleColumn->addWidget(elidedPageLabel(QString::fromStdString(meeting.title),
                                           Fonts::system(15, QFont::DemiBold), Palette::t1, title));
    titleColumn->addWidget(pageLabel(homeShortTime(meeting.start),
                                     Fonts::system(11, QFont::Normal, Fonts::Design::monospaced), Palette::t2,
                                     title));
    // The handler keeps its own copy of the meeting, because the reference passed in need not last
    // until the click.
    connect(title, &QAbstractButton::clicked, this, [this, meeting] { state_.openCalendarMeeting(meeting); });
    // The title alone stretches, so it takes the spare width and pushes the controls after it to
    // the right edge.
    row->addWidget(title, 1);
    // Returning here leaves a finished row, since the rules and the title are already in the
    // holder.
    if (!HomePageModel::startsToday(meeting.start, now, calendar)) {
        return holder;
    }
    QLabel* countdown = wholeOrFallbackLabel(QString::fromStdString(meetingCountdown(meeting.start, now)), {},
                                             Fonts::system(12), Palette::t2, holder);
    countdown->setObjectName("home-countdown");
    row->addWidget(countdown);
    // The join button appears only when there is a link to offer. The string is copied into the
    // handler because the optional ends with this block.
    if (std::optional<std::string> link = offerJoinLink(meeting)) {
        auto* join = new CapsuleButton("Join", false, holder);
        join->setObjectName("home-join");
        connect(join, &QAbstractButton::clicked, this,
                [link = *link] { platform::LinkOpener::installed()->open(link); });
        row->addWidget(join);
    }
    auto* record = new RecordAction(
        [recordEvent = actions_.recordEvent, meeting] {
            if (recordEvent) {
                recordEvent(meeting);
            }
        },
        holder);
    record->setObjectName("home-record");
    row->addWidget(record);
    return holder;
}

// The lessons stand in only while there are neither meetings nor dictations; a single one of
// either brings the list. Each capture holds just a selection and a date, so its title and text
// are looked up by id in the state.
QWidget* HomePage::makeCaptures(const platform::Date& now) {
    if (state_.meetingRows.get().empty() && state_.dictations.get().empty()) {
        return makeLessons();
    }
    const platform::Calendar calendar = platform::Calendar::current();
    auto* list = new QWidget(this);
    list->setObjectName("recent-captures");
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QFont titleFont = Fonts::system(15, QFont::DemiBold);
    const QFont lineFont = Fonts::system(13);
    const QFont sideFont = Fonts::system(11, QFont::Normal, Fonts::Design::monospaced);
    for (const RecentCapture& capture : state_.recentCaptures()) {
        auto* button = new HomeRowButton(list);
        button->setObjectName("recent-capture");
        auto* row = new QHBoxLayout(button);
        row->setContentsMargins(0, 16, 0, 16);
        row->setSpacing(14);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(5);
        if (const auto* meeting = capture.selection.meetingCase()) {
            const std::vector<MeetingRow>& rows = state_.meetingRows.get();
            const auto found = std::find_if(rows.begin(), rows.end(),
                                            [&](const MeetingRow& r) { return r.id == meeting->id; });
            // If no meeting has this id, the icon and the two lines are left out, and the row
            // shows only its day and time.
            if (found != rows.end()) {
                auto* icon = new HomeLegendIcon("video", Palette::t2, 1, QSize(16, 16), button);
                auto* iconFrame = new QWidget(button);
                // An icon of 16 centred in 22 leaves 3 on either side, so the text starts at a
                // fixed distance from the row's edge.
                iconFrame->setFixedWidth(22);
                auto* iconLayout = new QHBoxLayout(iconFrame);
                iconLayout->setContentsMargins(0, 0, 0, 0);
                iconLayout->addWidget(icon, 0, Qt::AlignCenter);
                row->addWidget(iconFrame);
                lines->addWidget(
                    elidedPageLabel(QString::fromStdString(found->title), titleFont, Palette::t1, button));
                // The fallback stands in only for a preview that is absent; one that is present
                // but empty is shown as it is.
                lines->addWidget(
                    elidedPageLabel(QString::fromStdString(found->preview.value_or("Meeting recording")),
                                    lineFont, Palette::t2, button));
            }
        } else if (const auto* dictation = capture.selection.dictationCase()) {
            const std::vector<Dictation>& dictations = state_.dictations.get();
            const auto found = std::find_if(dictations.begin(), dictations.end(),
                                            [&](const Dictation& d) { return d.id == dictation->id; });
            if (found != dictations.end()) {
                row->addWidget(makeDictationTargetIcon(found->targetBundleID, 18, button));
                // A dictation pasted after text keeps its joining space; the row shows its words alone.
                lines->addWidget(elidedPageLabel(QString::fromStdString(found->text()).trimmed(), titleFont,
                                                 Palette::t1, button));
                lines->addWidget(pageLabel("Dictation", lineFont, Palette::t2, button));
            }
        }
        // The text column takes all the spare width, which keeps the day and time at the right
        // edge however short the title is.
        row->addLayout(lines, 1);
        auto* side = new QVBoxLayout;
        side->setSpacing(5);
        side->addWidget(pageLabel(QString::fromStdString(Timeline::dayTitle(capture.date, now, calendar)),
                                  sideFont, Palette::t2, button),
                        0, Qt::AlignRight);
        side->addWidget(pageLabel(homeShortTime(capture.date), sideFont, Palette::t2, button), 0,
                        Qt::AlignRight);
        row->addLayout(side);
        // The selection is copied, so the click doesn't depend on the list of captures, which is
        // gone once the loop ends.
        connect(button, &QAbstractButton::clicked, this,
                [this, selection = capture.selection] { state_.applySelection(selection); });
        column->addWidget(button);
        // Added after every row, the last one included, so the list closes with a rule.
        column->addWidget(new DaylightRule(list));
    }
    return list;
}

QWidget* HomePage::makeLessons() {
    auto* holder = new QWidget(this);
    holder->setObjectName("home-lessons");
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    // Both lessons are created without a parent and adopted by HomeLessons, which decides their
    // arrangement from the width the page gives it.
    auto* lessons = new HomeLessons(
        new TeachingEmpty("Say your first sentence.", QString::fromStdString(state_.dictationTeaching()),
                          "text.cursor"),
        new TeachingEmpty(
            "Record your next call.",
            "When a call starts, Tamsel Voice offers to record it and keeps the transcript next to "
            "your notes. Let everyone on the call know when you record.",
            "video"),
        holder);
    column->addWidget(lessons);
    QLabel* note = pageLabel(QString::fromStdString(HomePageModel::privacyNote()), Fonts::system(12),
                             Palette::t2, holder);
    // Wrapping lets the note run over several lines instead of setting a minimum width for the
    // page.
    note->setWordWrap(true);
    note->setObjectName("privacy-note");
    column->addWidget(note);
    return holder;
}

} // namespace tamsel::app
