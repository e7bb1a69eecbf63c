/*
 * Shows one meeting in the notepad panel: drag bar, title block, tabs, a chat workspace around the
 * notes, transcript and enhanced layers, and a footer. The constructor only builds the widgets;
 * render() fills them from a NotepadMeeting and AppState and is meant to be called again with
 * newer content. It settles first whether the meeting is being recorded, because nearly every part
 * depends on that. Tab clicks only write to the state, and the next render() shows the result.
 * Edited notes go through sync_, which decides what is saved and when stored notes replace the
 * editor's text.
 */
#include "TamselVoice/Views/Notepad/NotepadDocument.h"

#include <cstdint>
#include <utility>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "Core/Cloud/CloudSwitches.h"
#include "Platform/Text/Calendar.h"
#include "Platform/Text/DateSkeleton.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Timeline.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Theme/Symbols.h"
#include "TamselVoice/Views/Chat/ChatWorkspace.h"
#include "TamselVoice/Views/Design/Accessibility.h"
#include "TamselVoice/Views/Design/DaylightPaintView.h"
#include "TamselVoice/Views/Design/Glass.h"
#include "TamselVoice/Views/Design/LineLimitedLabel.h"
#include "TamselVoice/Views/Design/PaintedWords.h"
#include "TamselVoice/Views/Notepad/NotepadTranscript.h"
#include "TamselVoice/Views/Notes/GeneratedNotes.h"
#include "TamselVoice/Views/Notes/MeetingLifecycleGroup.h"
#include "TamselVoice/Views/Notes/NotesEditor.h"

namespace tamsel::app {
namespace {

QString documentText(std::string_view text) {
    // The length is passed because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

void documentTint(QWidget* widget, const ThemeColor& color) {
    QPalette colors = widget->palette();
    // The colour is resolved once, for the appearance the widget has at the time of the call.
    colors.setColor(QPalette::WindowText, color.resolve(ThemeEnvironment::appearance(widget)));
    widget->setPalette(colors);
}

QLabel* documentLabel(const QString& text, const QFont& font, const ThemeColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Meeting data is shown literally: a name containing "<b>" is not taken for rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    documentTint(label, color);
    return label;
}

// The bar the panel is dragged by.
class NotepadDragBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // The window system carries out the drag from here on. The handle is null until the native
        // window exists.
        if (event->button() == Qt::LeftButton && window()->windowHandle()) {
            window()->windowHandle()->startSystemMove();
        }
    }
};

// A symbol in a 24 × 24 circle of the page colour; its label is its tooltip and accessible name.
class NotepadUtilityButton : public QAbstractButton {
public:
    NotepadUtilityButton(const QString& symbol, QWidget* parent) : QAbstractButton(parent), symbol_(symbol) {
        setFixedSize(24, 24);
        setCursor(Qt::PointingHandCursor);
    }
    void setLabel(const QString& label) {
        setToolTip(label);
        setAccessibleName(label);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = ThemeEnvironment::appearance(this);
        QColor circle = Palette::page.resolve(appearance);
        // Scales the colour's own alpha instead of replacing it: 0.5 becomes 0.4.
        circle.setAlphaF(circle.alphaF() * 0.8);
        painter.setPen(Qt::NoPen);
        painter.setBrush(circle);
        painter.drawEllipse(QRectF(0, 0, 24, 24));
        // A 12-pixel box centred in the 24-pixel button leaves 6 on each side.
        Symbols::draw(painter, symbol_, QRectF(6, 6, 12, 12), Palette::t2.resolve(appearance));
    }

private:
    QString symbol_;
};

// The centred title and detail of an empty tab.
QWidget* documentWaiting(QLabel*& title, QLabel*& detail, QWidget* parent) {
    // Both labels are handed back through the reference parameters and belong to the returned box.
    // The stretches above and below keep them in the middle of whatever height the tab has.
    auto* box = new QWidget(parent);
    auto* stack = new QVBoxLayout(box);
    stack->setSpacing(9);
    stack->addStretch(1);
    title =
        documentLabel(QString(), Fonts::system(22, QFont::Normal, Fonts::Design::serif), Palette::t1, box);
    detail = documentLabel(QString(), Fonts::system(13), Palette::t2, box);
    for (QLabel* label : {title, detail}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        stack->addWidget(label);
    }
    stack->addStretch(1);
    return box;
}

// The header picture behind the top of the document; the panel's page colour lies behind it.
constexpr double documentPaintHeight = 144;

// "0:05", "12:40", "1:02:03".
QString documentElapsed(double seconds) {
    // Fractions are cut, so 59.9 counts as 59. A start time that lies ahead of the clock gives
    // zero instead of a negative time.
    const std::int64_t total = seconds > 0 ? static_cast<std::int64_t>(seconds) : 0;
    const std::int64_t hours = total / 3600;
    // With 3723 seconds, hours is 1, minutes is 62 % 60 = 2 and rest is 3, which gives "1:02:03".
    const std::int64_t minutes = total / 60 % 60;
    const std::int64_t rest = total % 60;
    if (hours > 0) {
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QChar('0'))
            .arg(rest, 2, 10, QChar('0'));
    }
    // Below an hour the minutes are not padded, only the seconds: 5 seconds give "0:05".
    return QStringLiteral("%1:%2").arg(minutes).arg(rest, 2, 10, QChar('0'));
}

} // namespace

NotepadDocument::NotepadDocument(AppState& state, const NotepadMeeting& content, MeetingAction expand,
                                 MeetingAction stopMeeting, std::function<void()> turnOnCallAudio,
                                 MeetingAction openEnhanced, QWidget* parent)
    : QWidget(parent), state_(state), meetingID_(content.meeting.id), startedAt_(content.meeting.startedAt),
      expand_(std::move(expand)), stopMeeting_(std::move(stopMeeting)),
      turnOnCallAudio_(std::move(turnOnCallAudio)), openEnhanced_(std::move(openEnhanced)) {
    auto* bands = new QVBoxLayout(this);
    bands->setContentsMargins(0, 0, 0, 0);
    bands->setSpacing(0);
    bands->addWidget(buildDragBar());
    bands->addWidget(buildMasthead());
    bands->addSpacing(18);
    bands->addWidget(buildTabs());
    // The workspace receives the body with the three tab layers as its content. It is the only
    // band with a stretch, so it takes all the height the others leave.
    workspace_ =
        new ChatWorkspace(state_, content.meeting, content.turns, true, std::nullopt, buildBody(), this);
    bands->addWidget(workspace_, 1);
    bands->addWidget(buildFooter());
    // The timer is only prepared here; renderFooter() starts it while recording and stops it
    // afterwards.
    clock_ = new QTimer(this);
    clock_->setInterval(1000);
    QObject::connect(clock_, &QTimer::timeout, this, [this] { updateTimer(); });
}

NotepadDocument::~NotepadDocument() = default;

QWidget* NotepadDocument::buildDragBar() {
    auto* bar = new NotepadDragBar(this);
    bar->setFixedHeight(39);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(15, 0, 15, 0);
    row->setSpacing(4);
    row->addStretch(1);
    auto* open = new NotepadUtilityButton(QStringLiteral("arrow.up.right"), bar);
    open->setLabel(tr("Open full meeting"));
    open->setObjectName(QStringLiteral("notepad-expand"));
    QObject::connect(open, &QAbstractButton::clicked, this, [this] {
        // Callbacks may be empty, and calling an empty std::function throws, so each is tested
        // before use.
        if (expand_) {
            expand_(meetingID_);
        }
    });
    // It gets its label in render(), since the wording depends on whether the meeting is being
    // recorded.
    auto* close = new NotepadUtilityButton(QStringLiteral("xmark"), bar);
    QObject::connect(close, &QAbstractButton::clicked, this, [this] { state_.closeNotepad(); });
    close_ = close;
    row->addWidget(open);
    row->addWidget(close);
    return bar;
}

QWidget* NotepadDocument::buildMasthead() {
    auto* masthead = new QWidget(this);
    auto* stack = new QVBoxLayout(masthead);
    stack->setContentsMargins(25, 8, 25, 0);
    stack->setSpacing(0);
    QFont titleFont = Fonts::system(28, QFont::Normal, Fonts::Design::serif);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    // Two lines at most, the second cut with an ellipsis; a one-line title still takes 84.
    title_ = new LineLimitedLabel(2, masthead);
    title_->setFont(titleFont);
    title_->setMinimumHeight(84);
    Accessibility::setHeading(title_);
    stack->addWidget(title_);
    stack->addSpacing(8);
    timeRow_ = documentLabel(QString(), Fonts::system(12), Palette::t2, masthead);
    stack->addWidget(timeRow_);
    stack->addSpacing(6);
    attendees_ = new LineLimitedLabel(2, masthead);
    attendees_->setFont(Fonts::system(12));
    documentTint(attendees_, Palette::t2);
    stack->addWidget(attendees_);
    return masthead;
}

QWidget* NotepadDocument::buildTabs() {
    auto* holder = new QWidget(this);
    auto* outer = new QHBoxLayout(holder);
    outer->setContentsMargins(25, 0, 25, 0);
    auto* capsule = new QWidget(holder);
    capsule->setObjectName(QStringLiteral("meeting-tabs"));
    auto* row = new QHBoxLayout(capsule);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    // The order must match that of tabs_ below; renderTabs() uses the same indices.
    const PageTab order[3] = {PageTab::notes, PageTab::enhanced, PageTab::transcript};
    tabs_[0] = new GlassSegment(true, tr("Notes"), true, QStringLiteral("text.alignleft"), capsule);
    tabs_[1] = new GlassSegment(true, tr("Enhanced"), false, QStringLiteral("sparkles"), capsule);
    tabs_[2] = new GlassSegment(true, tr("Transcript"), false, QString(), capsule);
    // The icon is drawn with its own colour and ignores the one passed in: orange while recording,
    // otherwise by whether the tab is chosen. It reads both when painting, so a change becomes
    // visible only after a repaint, which renderTabs() requests.
    tabs_[2]->setIcon(QSizeF(18, 10), [this](QPainter& painter, const QRectF& box, const QColor&) {
        const QColor ink = (recording_                                       ? Palette::orange
                            : state_.notepadTab.get() == PageTab::transcript ? Palette::t1
                                                                             : Palette::t2)
                               .resolve(ThemeEnvironment::appearance(this));
        const double heights[5] = {4, 7, 10, 6, 4};
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        for (int bar = 0; bar < 5; ++bar) {
            // Bars 2 wide start every 4 pixels, so the fifth covers 16 to 18 and ends at the
            // icon's width. Each is centred vertically, the tallest filling the height of 10.
            const QRectF shape(box.left() + bar * 4, box.center().y() - heights[bar] / 2, 2, heights[bar]);
            painter.drawRoundedRect(shape, 1, 1);
        }
    });
    for (int index = 0; index < 3; ++index) {
        // Captured by value, so each button keeps its own tab after the loop has moved on.
        const PageTab tab = order[index];
        QObject::connect(tabs_[index], &QAbstractButton::clicked, this,
                         [this, tab] { state_.applyNotepadTab(tab); });
        row->addWidget(tabs_[index]);
    }
    outer->addWidget(capsule);
    outer->addStretch(1);
    return holder;
}

QWidget* NotepadDocument::buildBody() {
    auto* body = new QWidget(this);
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(25, 18, 25, 24);
    stack->setSpacing(16);
    // An empty stack until renderNotices() fills it; the notices stand above the layers on every
    // tab.
    noticeStack_ = new QVBoxLayout;
    noticeStack_->setContentsMargins(0, 0, 0, 0);
    noticeStack_->setSpacing(16);
    stack->addLayout(noticeStack_);

    auto* layers = new QWidget(body);
    // All three layers share cell 0, 0 of this grid, and renderTabs() shows one of them at a time.
    auto* grid = new QGridLayout(layers);
    grid->setContentsMargins(0, 0, 0, 0);
    const NotesEditor::Typography companion = NotesEditor::Typography::companion;
    editor_ = new NotesEditor(companion, layers);
    editor_->setContentsMargins(0, 0, 0, 0);
    editor_->onTextChange = [this](const QString& text) { editorChanged(text); };
    // Pulled up by half the leading, so the first line's text sits at the top.
    auto* editorHolder = new QWidget(layers);
    auto* editorStack = new QVBoxLayout(editorHolder);
    // The margin is cut to a whole pixel: a leading of 7 gives -3.5 and so -3.
    editorStack->setContentsMargins(0, static_cast<int>(-NotesEditor::leading(companion) * 0.5), 0, 0);
    editorStack->addWidget(editor_);
    grid->addWidget(editorHolder, 0, 0);

    transcriptLayer_ = new QWidget(layers);
    auto* transcriptStack = new QVBoxLayout(transcriptLayer_);
    transcriptStack->setContentsMargins(0, 0, 0, 0);
    transcript_ = new NotepadTranscriptList(transcriptLayer_);
    transcriptModel_ = transcript_->transcriptModel();
    transcript_->setFrameShape(QFrame::NoFrame);
    transcript_->setSelectionMode(QAbstractItemView::NoSelection);
    // A long turn can be taller than the view; scrolling by whole items would jump over parts of
    // it.
    transcript_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    transcript_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows are laid out again when the width changes, so wrapped text follows it.
    transcript_->setResizeMode(QListView::Adjust);
    transcript_->setWordWrap(true);
    transcript_->viewport()->setAutoFillBackground(false);
    transcript_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // The detail never changes, so its label is needed only here. The title is kept as a member
    // because renderTranscript() rewrites it.
    QLabel* transcriptDetail = nullptr;
    transcriptWaiting_ = documentWaiting(transcriptWaitingTitle_, transcriptDetail, transcriptLayer_);
    transcriptDetail->setText(documentText(notepadEmptyTranscriptDetail));
    transcriptStack->addWidget(transcript_);
    transcriptStack->addWidget(transcriptWaiting_);
    grid->addWidget(transcriptLayer_, 0, 0);

    enhancedLayer_ = new QWidget(layers);
    auto* enhancedStack = new QVBoxLayout(enhancedLayer_);
    enhancedStack->setContentsMargins(0, 0, 0, 0);
    enhancedWaiting_ = documentWaiting(enhancedWaitingTitle_, enhancedWaitingDetail_, enhancedLayer_);
    // Here it is the title that stays fixed, while renderEnhanced() sets the detail.
    enhancedWaitingTitle_->setText(documentText(notepadEnhancedWaitingTitle));
    enhancedScroll_ = new QScrollArea(enhancedLayer_);
    enhancedScroll_->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the view, so the notes wrap instead of running out of sight
    // to the side.
    enhancedScroll_->setWidgetResizable(true);
    enhancedScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    enhancedScroll_->viewport()->setAutoFillBackground(false);
    // Made without a parent: setWidget() below takes ownership.
    auto* enhancedContent = new QWidget;
    auto* enhancedContentStack = new QVBoxLayout(enhancedContent);
    enhancedContentStack->setContentsMargins(0, 0, 0, 0);
    enhancedContentStack->setSpacing(16);
    generated_ = new GeneratedNotes(std::string(), true, enhancedContent);
    generated_->setObjectName(QStringLiteral("meeting-generated-notes"));
    enhancedContentStack->addWidget(generated_);
    // Keeps short notes at the top instead of spreading them over the height.
    enhancedContentStack->addStretch(1);
    enhancedScroll_->setWidget(enhancedContent);
    enhancedStack->addWidget(enhancedWaiting_);
    enhancedStack->addWidget(enhancedScroll_);
    grid->addWidget(enhancedLayer_, 0, 0);

    stack->addWidget(layers, 1);
    return body;
}

QWidget* NotepadDocument::buildFooter() {
    auto* footer = new QWidget(this);
    // Margins and spacing are set in renderFooter(), since they differ with and without a
    // recording.
    footerStack_ = new QVBoxLayout(footer);
    auto* rule = new QWidget(footer);
    rule->setFixedHeight(1);
    // A plain widget paints its Window colour only with this switched on; without it the line
    // would not be seen.
    rule->setAutoFillBackground(true);
    QPalette ruleColors = rule->palette();
    ruleColors.setColor(QPalette::Window, Palette::glassEdge.resolve(ThemeEnvironment::appearance(this)));
    rule->setPalette(ruleColors);
    footerStack_->addWidget(rule);

    recordingRow_ = new QWidget(footer);
    auto* row = new QHBoxLayout(recordingRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* dot = new QLabel(recordingRow_);
    dot->setFixedSize(7, 7);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;")
                           .arg(Palette::orange.resolve(ThemeEnvironment::appearance(this)).name()));
    row->addWidget(dot, 0, Qt::AlignVCenter);
    row->addWidget(documentLabel(tr("Recording"), Fonts::system(12), Palette::t2, recordingRow_));
    // Digits of equal width keep the text from shifting each second.
    timer_ = documentLabel(QString(), Fonts::system(12, QFont::Normal, Fonts::Design::monospaced),
                           Palette::t2, recordingRow_);
    row->addWidget(timer_);
    row->addStretch(1);
    row->addSpacing(4);
    auto* stop = new CapsuleButton(tr("Stop"), true, recordingRow_);
    stop->setMinimumHeight(32);
    // Only asks for the stop. The row goes away when a later render() finds the meeting no longer
    // recording.
    QObject::connect(stop, &QAbstractButton::clicked, this, [this] {
        if (stopMeeting_) {
            stopMeeting_(meetingID_);
        }
    });
    stop_ = stop;
    row->addWidget(stop_);
    footerStack_->addWidget(recordingRow_);
    return footer;
}

QString NotepadDocument::closeLabel() const {
    return close_->accessibleName();
}

QString NotepadDocument::emptyTranscriptTitle() const {
    return transcriptWaitingTitle_->text();
}

QString NotepadDocument::enhancedWaitingTitle() const {
    // isHidden() looks at the widget's own flag and not at its parents, so the title is also
    // returned during a recording while another tab is chosen.
    return enhancedWaiting_->isHidden() ? QString() : enhancedWaitingTitle_->text();
}

QString NotepadDocument::timerText() const {
    return timer_->text();
}

void NotepadDocument::render(const NotepadMeeting& content) {
    // Comes first: the close label, the notes placeholder, the notices, the tab icon, the
    // transcript, the enhanced notes and the footer all read it.
    recording_ = notepadRecording(state_.activeMeeting.get(), meetingID_);
    startedAt_ = content.meeting.startedAt;
    // The cast holds because buildDragBar() always makes close_ as this type; keep the two
    // together.
    static_cast<NotepadUtilityButton*>(close_)->setLabel(documentText(notepadCloseLabel(recording_)));

    title_->setText(QString::fromStdString(content.meeting.title));
    // The title's painting and the header picture both depend on the start time, so they are
    // renewed only when it changes. update() brings on the paintEvent() that draws the picture.
    if (paintedAt_ != startedAt_) {
        paintedAt_ = startedAt_;
        PaintedWords::apply(title_, startedAt_, false);
        update();
    }
    workspace_->setMeeting(content.meeting, content.turns);
    std::string when = Timeline::dayTitle(startedAt_, platform::Date::now(), platform::Calendar::current()) +
                       " " + platform::formattedDate(startedAt_, "jmm", platform::Calendar::current());
    // A known source goes in front, two spaces before the day and time; an empty one leaves no
    // gap.
    if (!content.meeting.source.empty()) {
        when = content.meeting.source + "  " + when;
    }
    timeRow_->setText(QString::fromStdString(when));
    QStringList names;
    for (const std::string& name : content.meeting.attendees) {
        names.push_back(QString::fromStdString(name));
    }
    attendees_->setVisible(!names.isEmpty());
    // The names are joined as the user's locale writes a list, not always with plain commas.
    attendees_->setText(QLocale().createSeparatedList(names));

    renderNotes(content.notes);
    renderNotices(content);
    // Must run before renderTranscript(), which asks whether the transcript layer is visible.
    renderTabs();
    renderTranscript(content.turns);
    renderEnhanced(content.notes);
    renderFooter(content);
}

void NotepadDocument::renderNotes(const MeetingNotes& notes) {
    editor_->setPlaceholder(documentText(notepadPlaceholder(recording_)));
    // The first render always puts the stored notes into the editor. Later ones touch it only if
    // the stored notes differ from those of the previous render and sync_ agrees, so a render for
    // some other reason does not disturb the typing.
    if (!shown_) {
        shown_ = true;
        sync_.show(notes.userNotes);
        editor_->setBoundText(QString::fromStdString(sync_.notesText()));
    } else if (notes.userNotes != lastUserNotes_ && sync_.storedNotesChanged(notes.userNotes)) {
        editor_->setBoundText(QString::fromStdString(sync_.notesText()));
    }
    lastUserNotes_ = notes.userNotes;
}

void NotepadDocument::editorChanged(const QString& text) {
    sync_.setNotesText(text.toStdString());
    // sync_ takes in every edit but may return nothing to hand on, and then nothing is saved.
    if (const std::optional<std::string> markdown = sync_.handOn()) {
        state_.saveNotes(*markdown, meetingID_);
    }
}

void NotepadDocument::renderNotices(const NotepadMeeting& content) {
    std::vector<NotepadNotice> notices =
        notepadNotices(state_.notesSaveFailure(meetingID_), recording_, state_.meetingMicOnly.get(),
                       state_.meetingError.get(), content.meeting.captureError);
    // An unchanged list leaves the widgets alone, so a render between press and release does not
    // destroy the button being clicked.
    if (notices == notices_) {
        return;
    }
    notices_ = std::move(notices);
    // takeAt() passes the layout item to the caller and leaves its widget alive, so both are
    // deleted, the widget first because the item is needed to reach it.
    while (QLayoutItem* item = noticeStack_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const NotepadNotice& notice : notices_) {
        auto* box = new QWidget(this);
        auto* stack = new QVBoxLayout(box);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        QLabel* message =
            documentLabel(QString::fromStdString(notice.message), Fonts::system(12), Palette::t2, box);
        message->setWordWrap(true);
        stack->addWidget(message);
        if (notice.actionTitle) {
            auto* button = new QPushButton(QString::fromStdString(*notice.actionTitle), box);
            button->setFlat(true);
            button->setFont(Fonts::system(12, QFont::DemiBold));
            // Copied, since the reference points into notices_, which a later render replaces
            // while the button's handler still needs the value.
            const NotepadNotice::Action action = notice.action;
            QObject::connect(button, &QAbstractButton::clicked, this, [this, action] {
                if (action == NotepadNotice::Action::retrySaving) {
                    state_.flushNotes(std::nullopt);
                } else if (action == NotepadNotice::Action::turnOnCallAudio && turnOnCallAudio_) {
                    turnOnCallAudio_();
                }
            });
            stack->addWidget(button, 0, Qt::AlignLeft);
        }
        noticeStack_->addWidget(box);
    }
}

void NotepadDocument::renderTabs() {
    const PageTab chosen = state_.notepadTab.get();
    tabs_[0]->setChosen(chosen == PageTab::notes);
    tabs_[1]->setChosen(chosen == PageTab::enhanced);
    tabs_[2]->setChosen(chosen == PageTab::transcript);
    // Repaints even if the choice stayed the same, because the icon's colour also changes when a
    // recording starts or ends.
    tabs_[2]->update();
    // The editor stays in place on every tab, so its text, selection and undo history survive.
    const bool notes = chosen == PageTab::notes;
    editor_->setEnabled(notes);
    // The parent is the holder from buildBody(), so the pulled-up margin goes away together with
    // the editor.
    editor_->parentWidget()->setVisible(notes);
    transcriptLayer_->setVisible(chosen == PageTab::transcript);
    enhancedLayer_->setVisible(chosen == PageTab::enhanced);
}

void NotepadDocument::renderTranscript(const std::vector<TranscriptTurn>& turns) {
    transcriptWaitingTitle_->setText(documentText(notepadEmptyTranscriptTitle(recording_)));
    transcript_->setVisible(!turns.empty());
    transcriptWaiting_->setVisible(turns.empty());
    // Compared before turns_ is overwritten; the result decides below whether to scroll.
    const bool turnsChanged = turns != turns_;
    turns_ = turns;
    transcriptModel_->setTurns(turns);
    // isVisibleTo() asks whether the layer would be visible if the document were, so the answer
    // also holds while the panel itself is hidden.
    const bool listShown = transcriptLayer_->isVisibleTo(this) && !turns.empty();
    // True only on the step from not shown to shown, for example when the user changes to this tab
    // without any new turns.
    const bool firstShown = listShown && !transcriptShown_;
    transcriptShown_ = listShown;
    if (!listShown) {
        return;
    }
    // A moment asked for by the chat goes before following the newest turn. Once its turn is
    // found, the request is cleared so that later renders do not jump back; if no turn matches, it
    // stays for a later render.
    if (const std::optional<std::int64_t> focus = state_.notepadChatFocusMs.get()) {
        if (const std::optional<std::size_t> row = notepadFocusedTurn(turns, *focus)) {
            transcript_->scrollTo(transcriptModel_->index(static_cast<int>(*row)),
                                  QAbstractItemView::PositionAtTop);
            state_.notepadChatFocusMs.set(std::nullopt);
            return;
        }
    }
    // With neither new turns nor a fresh appearance the list keeps the position the user scrolled
    // to. The last argument is true when a chat request is still waiting unmatched.
    if (turnsChanged || firstShown) {
        if (const std::optional<std::size_t> row =
                notepadFollowedTurn(turns, recording_, state_.notepadChatFocusMs.get().has_value())) {
            transcript_->scrollTo(transcriptModel_->index(static_cast<int>(*row)),
                                  QAbstractItemView::PositionAtBottom);
        }
    }
}

void NotepadDocument::renderEnhanced(const MeetingNotes& notes) {
    // Exactly one of the two is shown: the waiting text while recording, the notes afterwards.
    enhancedWaiting_->setVisible(recording_);
    enhancedScroll_->setVisible(!recording_);
    if (recording_) {
        const bool automatic = CloudSwitches::isEnabled(CloudSwitches::notesKey, CloudSwitches::defaults());
        enhancedWaitingDetail_->setText(documentText(notepadEnhancedWaitingDetail(automatic)));
        return;
    }
    const std::optional<std::string> markdown = notes.readableMarkdown();
    // Without readable notes the view is hidden and also emptied, so no earlier text remains in
    // it.
    generated_->setVisible(markdown.has_value());
    generated_->setMarkdown(markdown.value_or(std::string()));
}

void NotepadDocument::renderFooter(const NotepadMeeting& content) {
    footerStack_->setContentsMargins(25, 0, 25, recording_ ? 18 : 16);
    footerStack_->setSpacing(recording_ ? 14 : 8);
    recordingRow_->setVisible(recording_);
    if (recording_) {
        // The text is set at once, since the first tick comes a second later. start() on a running
        // timer begins its second anew, so renders that follow each other quickly rely on this
        // call to keep the time current.
        updateTimer();
        clock_->start();
    } else {
        clock_->stop();
    }
    if (recording_) {
        // The group is hidden and not deleted, so it can be used again when recording ends.
        if (group_) {
            group_->hide();
        }
        return;
    }
    // Made on the first render without a recording; from then on the same widget is given the new
    // meeting and notes.
    if (!group_) {
        group_ = new MeetingLifecycleGroup(
            state_, content.meeting, content.notes, true,
            [this] {
                if (expand_) {
                    expand_(meetingID_);
                }
            },
            // The notepad carries out no status action itself: it opens the meeting's Enhanced tab.
            [this](MeetingLifecycle::Action) {
                if (openEnhanced_) {
                    openEnhanced_(meetingID_);
                }
            },
            this);
        footerStack_->addWidget(group_);
    } else {
        group_->setMeeting(content.meeting, content.notes);
    }
    group_->show();
}

void NotepadDocument::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Spans the full width but only the fixed height at the top. Child widgets are painted later
    // and so lie over the picture.
    DaylightPaintView::paint(painter, QRectF(0, 0, width(), documentPaintHeight), SidebarSection::meetings,
                             startedAt_, true, ThemeEnvironment::appearance(this));
}

void NotepadDocument::updateTimer() {
    // Worked out anew from the start time instead of counting ticks, so late or missed ticks do
    // not add up to an error.
    timer_->setText(documentElapsed(platform::Date::now().secondsSince(startedAt_)));
}

} // namespace tamsel::app
