/*
 * Wires a chat session to the widgets that show it: an ask bar in the footer, a dimming scrim and
 * an answers sheet over the content. Button clicks, typed text and Escape go to the ChatSession.
 * render() reads the session back, fills the bar, the save notice and the sheet, and hands the
 * open flag to followOpen(). That method shows or hides the overlay, starts the rise and manages
 * the Escape handler, while placeSheet() does the geometry. The constructor without an AppState
 * creates no session, so methods that can run on that plain container check for null members
 * first.
 */
#include "TamselVoice/Views/Chat/ChatWorkspace.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWindow>

#include "Platform/Desktop/ReduceMotion.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Chat/ChatSession.h"
#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/Chat/ChatBar.h"
#include "TamselVoice/Views/Chat/ChatSheet.h"
#include "TamselVoice/Views/Design/ObservedRender.h"
#include "TamselVoice/Views/Design/SymbolButton.h"
#include "TamselVoice/Views/Pages/PageText.h"

namespace tamsel::app {
namespace {

// The footer column and the sheet share this maximum, so in the full form the answers line up with
// the ask bar.
constexpr int workspaceColumnWidth = 720;
// Kept free on the trailing side twice: as spacing in the footer's layout and as a subtraction in
// placeSheet(). The two uses must agree or the edges drift apart.
constexpr int workspaceTrailing = 48;
constexpr int workspaceCompactInset = 25;
// How far below its resting place the sheet starts when it opens.
constexpr double workspaceRise = 12;
constexpr int workspaceMotionMs = 160;

// The dimming over the content while the answers are open; a click closes them.
class ChatScrim : public QAbstractButton {
public:
    explicit ChatScrim(QWidget* parent) : QAbstractButton(parent) {
        setObjectName("chat-scrim");
        setAccessibleName("Close answers");
        // Without this a click on the scrim, or tabbing, could move the keyboard focus to it.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The alpha is truncated to a whole number: 0.12 * 255 = 30.6 gives 30.
        painter.fillRect(rect(), QColor(0, 0, 0, int(0.12 * 255)));
    }
};

// With nothing selected this yields a default Meeting, so the page form can be built before a
// meeting is chosen; adoptSelection() fills in the real one later.
Meeting workspaceSelectedMeeting(const AppState& state) {
    const std::optional<Store::WholeMeeting>& selected = state.selectedMeeting.get();
    return selected ? selected->meeting : Meeting();
}

} // namespace

const char* ChatWorkspace::notesExplanation =
    "Your notes stay as you write them. Enhanced builds on your outline after the call.";

// Leaves state_, session_, area_ and the footer members null. The content sits in an ordinary
// layout here, so placeSheet() has nothing to do in this form.
ChatWorkspace::ChatWorkspace(QWidget* content, bool compact, QWidget* parent)
    : QWidget(parent), compact_(compact), content_(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

// The session takes its id from the member meeting_, because the parameter has already been moved
// from. This relies on meeting_ being declared before session_ in the class, since members are
// initialised in declaration order.
ChatWorkspace::ChatWorkspace(AppState& state, Meeting meeting, std::vector<TranscriptTurn> turns,
                             bool compact, std::optional<QString> footerExplanation, QWidget* content,
                             QWidget* parent)
    : QWidget(parent), state_(&state), compact_(compact), meeting_(std::move(meeting)),
      turns_(std::move(turns)), session_(std::make_unique<ChatSession>(state, meeting_.id, compact)),
      area_(new QWidget(this)), content_(content) {
    setObjectName("chat-workspace");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(area_, 1);
    area_->setObjectName("chat-content-area");
    // The content, the scrim and the sheet overlap, so no layout manages them inside the area. Its
    // resize and show events, caught by eventFilter(), are what trigger their placement.
    area_->installEventFilter(this);
    content_->setParent(area_);

    scrim_ = new ChatScrim(area_);
    connect(static_cast<ChatScrim*>(scrim_), &QAbstractButton::clicked, this, [this] { session_->close(); });
    sheet_ = new ChatSheet(compact_,
                           {[this] { session_->close(); },
                            [this](const ChatCitation& citation) { session_->cite(citation); },
                            [this](const MeetingChat& row) { session_->retry(row); },
                            [this](double height) {
                                if (session_->setThreadHeight(height)) {
                                    placeSheet();
                                }
                            }},
                           area_);
    scrim_->hide();
    sheet_->hide();

    motion_ = new QVariantAnimation(this);
    motion_->setDuration(workspaceMotionMs);
    motion_->setEasingCurve(QEasingCurve::OutCubic);
    // The offset is kept in rise_ rather than applied directly, so a resize in the middle of the
    // animation places the sheet with the same offset as the current frame.
    connect(motion_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        rise_ = value.toDouble();
        placeSheet();
    });

    // Has to come before anything that can call render(), which uses the bar, the notice and the
    // explanation label without checking them.
    buildFooter(std::move(footerExplanation));
    layout->addWidget(footer_);
    session_->questionCleared = [this] { render(); };
    observeRows();
    observeState(this, [this] { render(); });
}

ChatWorkspace::ChatWorkspace(AppState& state, QWidget* content, QWidget* parent)
    : ChatWorkspace(state, workspaceSelectedMeeting(state), state.selectedTurns.get(), false, std::nullopt,
                    content, parent) {
    // The delegated constructor ran with this flag false and with no explanation. Setting it
    // before render() makes that call adopt the selection and the tab's explanation line.
    followsSelection_ = true;
    render();
}

// The key handler and the row observation are registered outside this widget, so both are ended
// here explicitly.
ChatWorkspace::~ChatWorkspace() {
    removeMonitor();
    if (observing_) {
        observing_->request_stop();
    }
}

void ChatWorkspace::buildFooter(std::optional<QString> explanation) {
    footer_ = new QWidget(this);
    footer_->setObjectName("chat-footer");
    auto* outer = new QHBoxLayout(footer_);
    outer->setSpacing(0);
    auto* column = new QWidget(footer_);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    if (compact_) {
        outer->setContentsMargins(workspaceCompactInset, 10, workspaceCompactInset, 14);
        outer->addWidget(column, 1);
    } else {
        outer->setContentsMargins(0, 10, 0, 14);
        // The starting width only; placeSheet() changes it when the daylight inset changes, which
        // is why the spacer is kept as a member.
        footerInset_ = new QSpacerItem(int(ThemeEnvironment::daylightInset(this)), 0, QSizePolicy::Fixed);
        outer->addSpacerItem(footerInset_);
        column->setMaximumWidth(workspaceColumnWidth);
        outer->addWidget(column, 1);
        // What the column leaves goes after it: the column stays at the page's leading inset.
        outer->addStretch(0);
        outer->addSpacing(workspaceTrailing);
    }

    explanation_ = pageLabel({}, Fonts::system(12.5), Palette::t2, column);
    explanation_->setObjectName("meeting-notes-explanation");
    explanation_->setWordWrap(true);
    stack->addWidget(explanation_);
    setFooterExplanation(std::move(explanation));

    auto* group = new QVBoxLayout();
    group->setSpacing(8);
    bar_ = new ChatBar(compact_,
                       {[this] { session_->reopen(); }, [this] { session_->catchUp(); },
                        [this] { session_->submit(); },
                        [this](const QString& text) { session_->setQuestion(text.toStdString()); }},
                       column);
    group->addWidget(bar_);
    saveNotice_ = new QWidget(column);
    auto* notice = new QVBoxLayout(saveNotice_);
    notice->setContentsMargins(0, 0, 0, 0);
    notice->setSpacing(8);
    saveMessage_ = pageLabel({}, Fonts::system(12), Palette::t2, saveNotice_);
    saveMessage_->setObjectName("meeting-chat-save-error");
    saveMessage_->setWordWrap(true);
    notice->addWidget(saveMessage_);
    SymbolButton::Look retryLook;
    retryLook.font = Fonts::system(12);
    retryLook.colour = Palette::t2;
    retrySaving_ = new SymbolButton("Retry saving", retryLook, saveNotice_);
    retrySaving_->setObjectName("meeting-chat-save-retry");
    connect(retrySaving_, &QAbstractButton::clicked, this, [this] { session_->retrySaving(); });
    notice->addWidget(retrySaving_, 0, Qt::AlignLeft);
    group->addWidget(saveNotice_);
    stack->addLayout(group);
}

// Loading the same meeting again replaces its data but leaves the row observation running. The ids
// are compared before the move, as meeting_ is overwritten next. In the page form, render() then
// puts the selected meeting, if there is one, over the one given here.
void ChatWorkspace::setMeeting(Meeting meeting, std::vector<TranscriptTurn> turns) {
    const bool another = meeting.id != meeting_.id;
    meeting_ = std::move(meeting);
    turns_ = std::move(turns);
    if (!session_) {
        return;
    }
    if (another) {
        session_->setMeetingID(meeting_.id);
        observeRows();
    }
    render();
}

// No value hides the line, and the layout then gives it no room. An empty string that is present
// still leaves the label visible.
void ChatWorkspace::setFooterExplanation(std::optional<QString> explanation) {
    if (!explanation_) {
        return;
    }
    explanation_->setText(explanation.value_or(QString()));
    explanation_->setVisible(explanation.has_value());
}

// A stop source cannot be reset once stop was requested, so each observation gets a new one. The
// old one is stopped first, so that rows of the previous meeting are no longer asked for.
void ChatWorkspace::observeRows() {
    if (observing_) {
        observing_->request_stop();
    }
    observing_ = std::make_unique<std::stop_source>();
    state_->observeChat(meeting_.id, compact_, observing_->get_token());
}

// The explanation depends on the tab alone, so it is updated before the check for a selection.
// When nothing is selected, the last meeting and turns stay in place.
void ChatWorkspace::adoptSelection() {
    const std::optional<Store::WholeMeeting>& selected = state_->selectedMeeting.get();
    const std::vector<TranscriptTurn>& turns = state_->selectedTurns.get();
    setFooterExplanation(state_->pageTab.get() == PageTab::notes ? std::optional<QString>(notesExplanation)
                                                                 : std::nullopt);
    if (!selected) {
        return;
    }
    const bool another = selected->meeting.id != meeting_.id;
    meeting_ = selected->meeting;
    turns_ = turns;
    if (another) {
        // The session gets the new id before the rows are observed, so both refer to the same
        // meeting from here on.
        session_->setMeetingID(meeting_.id);
        observeRows();
    }
}

void ChatWorkspace::render() {
    if (followsSelection_) {
        adoptSelection();
    }
    // The thread, the open flag and the save state are read before any widget is touched, so one
    // pass works from one set of these values.
    const ChatRules::ChatThread thread = session_->thread();
    const bool open = session_->open();
    const std::optional<std::string> saveError = session_->saveError();
    const bool unsaved = session_->hasUnsavedAnswer();
    const bool retryEnabled = session_->retrySavingEnabled();

    bar_->setFields({thread.live, thread.pending, thread.answered, thread.hasThread,
                     QString::fromStdString(session_->question())});
    saveNotice_->setVisible(saveError.has_value());
    saveMessage_->setText(QString::fromStdString(saveError.value_or("")));
    retrySaving_->setVisible(unsaved);
    retrySaving_->setEnabled(retryEnabled);
    sheet_->setContent({thread.rows, thread.pending, thread.unsavedID, meeting_, turns_});
    followOpen(open);
}

// Acts on a change of the flag only. render() calls this on each pass, and without the comparison
// an already open sheet would start rising again each time.
void ChatWorkspace::followOpen(bool open) {
    if (open == shownOpen_) {
        return;
    }
    shownOpen_ = open;
    if (!open) {
        // A running animation would go on calling placeSheet() for a sheet that is hidden.
        motion_->stop();
        scrim_->hide();
        sheet_->hide();
        removeMonitor();
        return;
    }
    scrim_->show();
    sheet_->show();
    // The order matters: the sheet is raised last and so ends up above the scrim, where clicks
    // reach it instead of closing the answers.
    scrim_->raise();
    sheet_->raise();
    // If the panel opens while the workspace is hidden, showEvent() installs the handler later.
    if (isVisible()) {
        installMonitor();
    }
    if (platform::ReduceMotion::enabled()) {
        // With no animation there is no frame to place the sheet, so the final offset is set and
        // applied at once.
        rise_ = 0;
        placeSheet();
        return;
    }
    motion_->stop();
    // For an area 800 high and a sheet 300 high, the top edge moves from 512 up to 500 during the
    // rise.
    motion_->setStartValue(workspaceRise);
    motion_->setEndValue(0.0);
    motion_->start();
}

void ChatWorkspace::placeSheet() {
    if (!area_) {
        return;
    }
    const QRect bounds = area_->rect();
    content_->setGeometry(bounds);
    scrim_->setGeometry(bounds);
    const int height = int(session_->sheetHeight(bounds.height()));
    int left = 0;
    int width = bounds.width();
    if (compact_) {
        left = workspaceCompactInset;
        // An area 300 wide gives a sheet of 250; one 40 wide would give -10 and is held at 0.
        width = std::max(0, bounds.width() - 2 * workspaceCompactInset);
    } else {
        const int inset = int(ThemeEnvironment::daylightInset(this));
        left = inset;
        // With an inset of 100, an area 1000 wide leaves 852 and is capped at 720, while one 700
        // wide leaves 552. Below the inset plus the trailing gap the width is 0.
        width = std::clamp(bounds.width() - inset - workspaceTrailing, 0, workspaceColumnWidth);
        // This method runs on each animation frame, so the footer is touched only when the inset
        // differs. Qt does not notice changeSize() on a spacer by itself, hence the invalidate().
        if (footerInset_ && footerInset_->sizeHint().width() != inset) {
            footerInset_->changeSize(inset, 0, QSizePolicy::Fixed);
            footer_->layout()->invalidate();
        }
    }
    sheet_->setGeometry(left, bounds.height() - height + int(rise_), width, height);
}

// Both followOpen() and showEvent() may ask for the handler; the check keeps a second one from
// being registered and the first token from being lost.
void ChatWorkspace::installMonitor() {
    if (escapeMonitor_) {
        return;
    }
    // The handler is held by the shared monitor, so it takes a guarded pointer that turns null
    // when the workspace is destroyed.
    QPointer<ChatWorkspace> self(this);
    escapeMonitor_ =
        platform::KeyDownMonitor::shared().add([self](const platform::KeyDownMonitor::KeyDown& key) {
            if (!self || key.key != Qt::Key_Escape) {
                return platform::KeyDownMonitor::Disposition::pass;
            }
            // Stays empty when the key press names no window. The session decides whether the
            // Escape is meant for it, and a refused one is passed on for others to handle.
            std::optional<std::int64_t> window;
            if (key.window) {
                window = std::int64_t(key.window->winId());
            }
            return self->session_->escape(window) ? platform::KeyDownMonitor::Disposition::consume
                                                  : platform::KeyDownMonitor::Disposition::pass;
        });
}

void ChatWorkspace::removeMonitor() {
    if (escapeMonitor_) {
        platform::KeyDownMonitor::shared().remove(*escapeMonitor_);
        escapeMonitor_.reset();
    }
}

bool ChatWorkspace::eventFilter(QObject* watched, QEvent* event) {
    // Show is handled as well as Resize, so the children are placed when the area first appears.
    // The event is not swallowed; the area still processes it.
    if (watched == area_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        placeSheet();
    }
    return QWidget::eventFilter(watched, event);
}

void ChatWorkspace::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (session_ && shownOpen_) {
        installMonitor();
    }
}

// The panel stays logically open while hidden, but it must not take Escape then. shownOpen_ keeps
// its value, which lets showEvent() install the handler again.
void ChatWorkspace::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    removeMonitor();
}

} // namespace tamsel::app
