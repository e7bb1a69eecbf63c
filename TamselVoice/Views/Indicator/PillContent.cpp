/*
 * Turns the controller's current row into widgets and keeps them in step with it. render reads the
 * row and placement under observation and runs again when they change; it either rebuilds the
 * whole body through build or, if just the listening level moved, passes the new state to the
 * parts already there. build picks the notch form or a pill laid over its finish material, and the
 * row functions fill the pill. body_ owns the widget tree, while finish_, notch_ and marks_ are
 * plain pointers into it, so they are reset whenever body_ is deleted.
 */
#include "TamselVoice/Views/Indicator/PillContent.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>

#include "Platform/Desktop/ReduceMotion.h"
#include "TamselVoice/State/Indicator/PillController.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Theme/Symbols.h"
#include "TamselVoice/Views/Indicator/NotchIndicator.h"
#include "TamselVoice/Views/Indicator/PillBars.h"
#include "TamselVoice/Views/Indicator/PillButton.h"
#include "TamselVoice/Views/Indicator/PillFinish.h"

namespace tamsel::app {
namespace {

QFont pillTextFont() {
    return Fonts::system(13, QFont::Medium);
}

QColor pillTextColor(bool dim) {
    return dim ? QColor(255, 255, 255, 153) : QColor(Qt::white);
}

// The row laid out over its finish material, which fills it.
class PillRowFrame : public QWidget {
public:
    // The finish becomes a child of the frame, so deleting the frame deletes it too. It is not in
    // the layout: lower() keeps it behind the row's items, and resizeEvent makes it cover the
    // frame.
    PillRowFrame(PillFinish* finish, QWidget* parent) : QWidget(parent), finish_(finish) {
        finish_->setParent(this);
        finish_->lower();
    }

protected:
    void resizeEvent(QResizeEvent*) override { finish_->setGeometry(rect()); }

private:
    PillFinish* finish_;
};

// A filled circle of one colour.
class PillDot : public QWidget {
public:
    PillDot(double diameter, QColor color, QWidget* parent) : QWidget(parent), color_(color) {
        setFixedSize(int(diameter), int(diameter));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor color_;
};

// A caption's symbol at the text's size; the progress symbol turns step by step unless motion is reduced.
class CaptionIconView : public QWidget {
public:
    // Eight steps of 45 degrees at 100 ms each make one turn in 0.8 s. Without animation the timer
    // is not started and step_ stays 0, so the symbol is drawn upright.
    CaptionIconView(QString symbol, bool animated, QWidget* parent)
        : QWidget(parent), symbol_(std::move(symbol)) {
        setFixedSize(15, 15);
        setObjectName(symbol_);
        if (animated) {
            timer_.setInterval(100);
            connect(&timer_, &QTimer::timeout, this, [this] {
                step_ = (step_ + 1) % 8;
                update();
            });
            timer_.start();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moving the origin to the middle of the box makes the symbol turn in place instead of
        // about its corner.
        painter.translate(7.5, 7.5);
        painter.rotate(45.0 * step_);
        Symbols::draw(painter, symbol_, QRectF(-7.5, -7.5, 15, 15), Qt::white);
    }

private:
    QString symbol_;
    QTimer timer_;
    int step_ = 0;
};

// The row with any listening level left out: two rows equal here differ at most in their level.
DictationState pillWithoutLevel(const DictationState& state) {
    if (const auto* listening = state.get<DictationState::Listening>()) {
        return DictationState::Listening{0, listening->handsFree};
    }
    return state;
}

// Decides between rebuilding and updating. Listening at level 0.2 and at 0.7 give the same
// structure, while a change of handsFree or of a status text gives a different one. A field
// removed from the comparison here must be passed on by render's update path, or the screen keeps
// the old value.
PillRow pillStructure(const PillRow& row) {
    if (const auto* meeting = row.get<PillRow::MeetingRecording>()) {
        PillRow::MeetingRecording copy = *meeting;
        copy.dictation = pillWithoutLevel(copy.dictation);
        return copy;
    }
    if (const auto* fallback = row.get<FallbackRow>()) {
        if (const auto* active = fallback->get<FallbackRow::DictationActive>()) {
            return FallbackRow(FallbackRow::DictationActive{pillWithoutLevel(active->state)});
        }
    }
    return row;
}

// Points into `row`, so the result is valid as long as the row is. A meeting row gives null even
// when it carries a dictation of its own, which is why pillPhase returns Still for it.
const DictationState* pillActiveDictation(const PillRow& row) {
    const auto* fallback = row.get<FallbackRow>();
    const auto* active = fallback ? fallback->get<FallbackRow::DictationActive>() : nullptr;
    return active ? &active->state : nullptr;
}

PillFinish::Phase pillPhase(const PillRow& row) {
    if (const DictationState* state = pillActiveDictation(row)) {
        if (const auto* listening = state->get<DictationState::Listening>()) {
            return PillFinish::Listening{listening->level};
        }
        if (state->get<DictationState::Transcribing>() != nullptr) {
            return PillFinish::Working{};
        }
    }
    return PillFinish::Still{};
}

// The widest a caption's text may be: the screen less the pill's margins, its symbol and a margin at each
// edge. A longer one (a download's cause names files and digests) is cut with an ellipsis rather than run
// the pill off the screen; the label's accessible text stays whole.
int widestCaption() {
    constexpr int aroundTheText = 96;
    const QScreen* screen = QGuiApplication::primaryScreen();
    // A 1920-wide screen leaves 1824. The lower bound of 96 keeps a very narrow screen from giving
    // zero or less, and without a screen the label gets Qt's no-limit maximum.
    return screen != nullptr ? std::max(aroundTheText, screen->availableGeometry().width() - aroundTheText)
                             : QWIDGETSIZE_MAX;
}

QHBoxLayout* pillRowLayout(QWidget* widget) {
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Fixes the widget to its size hint, so the row follows its items, for example when the
    // elapsed time gets longer.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    return layout;
}

} // namespace

PillText::PillText(const QString& text, bool dim, QWidget* parent) : QLabel(parent), dim_(dim) {
    // Set before the text, as QLabel would otherwise treat a title or message that looks like
    // markup as rich text.
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(pillTextFont());
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, pillTextColor(dim));
    setPalette(colors);
}

// Lets a layout squeeze the label down to a lone ellipsis. QLabel's own minimum would ask for the
// full text width, and the elision in paintEvent would not come into play.
QSize PillText::minimumSizeHint() const {
    QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(QStringLiteral("…")))), sizeHint().height());
}

void PillText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(pillTextColor(dim_));
    QFontMetricsF metrics(font());
    QString shown = metrics.elidedText(text(), Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

HandsFreeButton::HandsFreeButton(HandsFreeAction action, std::function<void(HandsFreeAction)> press,
                                 QWidget* parent)
    : QAbstractButton(parent), action_(action) {
    bool finishes = action == HandsFreeAction::finish;
    setAccessibleName(finishes ? "Finish dictation" : "Cancel dictation");
    setObjectName(finishes ? "dictation-finish" : "dictation-cancel");
    setFixedSize(22, 22);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this, press = std::move(press)] {
        if (press) {
            press(action_);
        }
    });
}

void HandsFreeButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    bool finishes = action_ == HandsFreeAction::finish;
    painter.setPen(Qt::NoPen);
    painter.setBrush(finishes ? Palette::orange.resolve(Appearance::dark) : QColor(255, 255, 255, 41));
    painter.drawEllipse(QRectF(0, 0, 22, 22));
    Symbols::draw(painter, finishes ? "checkmark" : "xmark", QRectF(6.5, 6.5, 9, 9),
                  finishes ? QColor(Qt::black) : QColor(Qt::white));
}

// The finite check comes before the clamp because NaN compares false with both bounds and would
// pass through it. NaN and infinity become 0, and 1.2 becomes 1.
DeterminateRing::DeterminateRing(double fraction, QWidget* parent)
    : QWidget(parent), fraction_(std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0)) {
    setFixedSize(14, 14);
}

void DeterminateRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half the 2-wide pen, so the stroke fills the 14 x 14 widget without being cut at
    // its edge.
    QRectF circle(1, 1, 12, 12);
    QPen track(QColor(255, 255, 255, 77), 2, Qt::SolidLine, Qt::FlatCap);
    painter.setPen(track);
    painter.drawEllipse(circle);
    // At zero the arc is left out, as its round caps could still paint a dot. Otherwise it starts
    // at the top, and the negative span runs clockwise: 0.25 gives -1440, a quarter turn.
    if (fraction_ > 0) {
        QPen arc(QColor(Qt::white), 2, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(arc);
        // Qt's angles run counter-clockwise from three o'clock in sixteenths of a degree.
        painter.drawArc(circle, 90 * 16, -int(std::lround(fraction_ * 360 * 16)));
    }
}

ElapsedTimeButton::ElapsedTimeButton(platform::Date startedAt, std::function<void()> reopen,
                                     std::function<void()> fit, QWidget* parent)
    : QAbstractButton(parent), startedAt_(startedAt), fit_(std::move(fit)) {
    setFont(Fonts::system(13, QFont::Medium, Fonts::Design::monospaced));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [reopen = std::move(reopen)] {
        if (reopen) {
            reopen();
        }
    });
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    timer_.start();
    // Sets the first text now rather than at the first tick a second later, so the size hint is
    // right when the row is laid out. The font must be set by then, as sizeHint measures with it.
    setText(elapsedText(platform::Date::now().secondsSince(startedAt_)));
}

// Seconds are cut, not rounded: 65.9 gives 1:05 and 3725 gives 1:02:05. A negative or non-finite
// input, such as from a start time ahead of the clock, shows 0:00; the check also keeps NaN and
// infinity out of the integer cast, where they would be undefined behaviour.
QString ElapsedTimeButton::elapsedText(double seconds) {
    long long whole = std::isfinite(seconds) && seconds > 0 ? (long long)(seconds) : 0;
    long long hours = whole / 3600;
    long long minutes = whole / 60 % 60;
    long long rest = whole % 60;
    if (hours > 0) {
        return QString::asprintf("%lld:%02lld:%02lld", hours, minutes, rest);
    }
    return QString::asprintf("%lld:%02lld", minutes, rest);
}

// Recomputes from the start time instead of counting ticks, so a late or missed tick leaves no
// lasting error.
void ElapsedTimeButton::tick() {
    int before = sizeHint().width();
    setText(elapsedText(platform::Date::now().secondsSince(startedAt_)));
    // In a monospaced font the width changes when a character is added, as from 9:59 to 10:00 or
    // from 59:59 to 1:00:00. The window is asked to fit just then, not every second.
    if (sizeHint().width() != before) {
        updateGeometry();
        if (fit_) {
            fit_();
        }
    }
}

QSize ElapsedTimeButton::sizeHint() const {
    QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()))), int(std::ceil(metrics.height())));
}

void ElapsedTimeButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

PillContent::PillContent(PillController& pill, PillActions actions, QWidget* parent)
    : QWidget(parent), pill_(pill), actions_(std::move(actions)) {
    setAttribute(Qt::WA_TranslucentBackground);
    render();
}

// Tells a change callback that is still registered not to render into a destroyed widget.
PillContent::~PillContent() {
    *alive_ = false;
}

QSize PillContent::sizeHint() const {
    return body_ != nullptr ? body_->sizeHint() : QSize(0, 0);
}

// Each run sets up the observation anew: the tracked function reads drawnRow and placement, and
// the change callback calls render again. Both reads come before the early returns, so they happen
// on every path, even while there is no row.
void PillContent::render() {
    std::weak_ptr<bool> alive = alive_;
    withObservationTracking(
        [this] {
            const std::optional<PillRow>& row = pill_.drawnRow.get();
            const IndicatorPlacement& placement = pill_.placement.get();
            bool reduceMotion = platform::ReduceMotion::enabled();
            // The motion setting is handed to the widgets as they are built, so a change forces a
            // rebuild even if the row is the same.
            bool motionChanged = reduceMotion != reduceMotion_;
            reduceMotion_ = reduceMotion;
            if (!row) {
                // Deleting the body takes its children with it, so the pointers into it must go
                // too. Clearing builtRow_ makes the next row build from scratch, even if it equals
                // the last one.
                delete body_;
                body_ = nullptr;
                finish_ = nullptr;
                notch_ = nullptr;
                marks_.clear();
                builtRow_.reset();
                builtPlacement_.reset();
                return;
            }
            if (!motionChanged && builtRow_ && *builtRow_ == pillStructure(*row) &&
                builtPlacement_ == placement) {
                // Only the level moved: the moving parts carry on with their smoothing.
                if (notch_ != nullptr) {
                    // notch_ is set just for an active dictation, and an equal structure keeps the
                    // row's kind, so the pointer is not null here.
                    notch_->setDictation(*pillActiveDictation(*row));
                }
                if (finish_ != nullptr) {
                    finish_->setPhase(pillPhase(*row));
                }
                const DictationState* state = pillActiveDictation(*row);
                if (const auto* meeting = row->get<PillRow::MeetingRecording>()) {
                    // pillActiveDictation gives null for a meeting, so its mark gets the new level
                    // from here.
                    state = &meeting->dictation;
                }
                for (DictationIndicator* mark : marks_) {
                    if (state != nullptr) {
                        mark->setDictation(*state);
                    }
                }
                return;
            }
            build(*row, placement);
        },
        [this, alive] {
            // The flag is checked before `this` is used, as the callback can outlive the widget.
            if (auto live = alive.lock(); live && *live) {
                render();
            }
        });
}

void PillContent::build(const PillRow& row, const IndicatorPlacement& placement) {
    delete body_;
    body_ = nullptr;
    finish_ = nullptr;
    notch_ = nullptr;
    marks_.clear();
    builtRow_ = pillStructure(row);
    builtPlacement_ = placement;

    const DictationState* active = pillActiveDictation(row);
    // The notch form needs both a notch in the placement and an active dictation; meetings, offers
    // and captions use the pill there too.
    if (const NotchGeometry* geometry = placement.notchGeometry(); geometry != nullptr && active != nullptr) {
        notch_ = new NotchIndicator(*active, *geometry, reduceMotion_, actions_.pressHandsFree, this);
        body_ = notch_;
    } else {
        finish_ = new PillFinish();
        finish_->setReduceMotion(reduceMotion_);
        finish_->setPhase(pillPhase(row));
        auto* frame = new PillRowFrame(finish_, this);
        auto* layout = new QHBoxLayout(frame);
        const auto* listening = active ? active->get<DictationState::Listening>() : nullptr;
        if (listening != nullptr && listening->handsFree) {
            // The 22-high round buttons with 7 around them and the 20-high mark with 8 around it
            // both come to 36, so the pill keeps its height when dictation goes hands-free.
            layout->setContentsMargins(7, 7, 7, 7);
        } else {
            layout->setContentsMargins(14, 8, 14, 8);
        }
        layout->setSizeConstraint(QLayout::SetFixedSize);
        QWidget* items = nullptr;
        if (const auto* meeting = row.get<PillRow::MeetingRecording>()) {
            items = meetingRecordingRow(*meeting);
        } else if (const auto* offer = row.get<PillRow::Offer>()) {
            items = offerRow(*offer);
        } else {
            // A row that is neither a meeting nor an offer must be a FallbackRow, as the result is
            // dereferenced unchecked. A new kind of PillRow needs its own branch above.
            items = fallbackRow(*row.get<FallbackRow>());
        }
        items->setParent(frame);
        layout->addWidget(items);
        body_ = frame;
    }
    // The body is sized first because this widget's size hint is read from it. show() is needed,
    // as a child added to a parent that is already visible stays hidden.
    body_->adjustSize();
    body_->move(0, 0);
    body_->show();
    adjustSize();
}

QWidget* PillContent::meetingRecordingRow(const PillRow::MeetingRecording& meeting) {
    auto* row = new QWidget();
    QHBoxLayout* layout = pillRowLayout(row);
    const DictationState& dictation = meeting.dictation;
    // In other states, Copied among them, the orange dot takes the mark's place. The mark goes
    // into marks_ so that render can pass it new levels without a rebuild.
    if (dictation.get<DictationState::Listening>() || dictation.get<DictationState::Transcribing>() ||
        dictation.get<DictationState::Pasted>()) {
        auto* mark = new DictationIndicator(dictation, row);
        marks_.push_back(mark);
        layout->addWidget(mark);
    } else {
        layout->addWidget(new PillDot(10, Palette::orange.resolve(Appearance::dark), row));
    }
    layout->addWidget(new ElapsedTimeButton(meeting.startedAt, actions_.reopenNotepad, actions_.fit, row));
    // A status text replaces the mic caption, but the Turn on button below depends on micOnly
    // alone and stays.
    if (meeting.status) {
        layout->addWidget(new PillText(QString::fromStdString(*meeting.status), true, row));
    } else if (meeting.micOnly) {
        layout->addWidget(new PillText(
            *meeting.micOnly == AppState::MicOnly::attachable ? "Mic only" : "Mic only until next call", true,
            row));
    }
    if (dictation.get<DictationState::Cancelled>() != nullptr) {
        auto* undo = new PillButton("Undo", PillButton::Style::secondary, false, actions_.undoCancel, row);
        undo->setObjectName("dictation-undo");
        layout->addWidget(undo);
    }
    if (meeting.micOnly == AppState::MicOnly::attachable) {
        layout->addWidget(
            new PillButton("Turn on", PillButton::Style::secondary, false, actions_.turnOnCallAudio, row));
    }
    layout->addWidget(new PillButton("Stop", PillButton::Style::secondary, true, actions_.stopMeeting, row));
    return row;
}

QWidget* PillContent::offerRow(const PillRow::Offer& offer) {
    auto* row = new QWidget();
    QHBoxLayout* layout = pillRowLayout(row);
    // Title and question mark are separate labels with no gap. When the pair would exceed 280, the
    // title, which may shrink, is elided and the fixed mark stays, so the text still reads as a
    // question.
    auto* question = new QWidget(row);
    auto* questionLayout = new QHBoxLayout(question);
    questionLayout->setContentsMargins(0, 0, 0, 0);
    questionLayout->setSpacing(0);
    QString asked =
        offer.eventTitle ? "Record " + QString::fromStdString(*offer.eventTitle) : "Record this call";
    auto* title = new PillText(asked, false, question);
    title->setObjectName("offer-title");
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* mark = new PillText("?", false, question);
    mark->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    questionLayout->addWidget(title);
    questionLayout->addWidget(mark);
    question->setMaximumWidth(280);
    layout->addWidget(question);
    if (offer.status) {
        layout->addWidget(new PillText(QString::fromStdString(*offer.status), true, row));
    }
    layout->addWidget(new PillButton("Record", PillButton::Style::primary, false, actions_.recordOffer, row));
    layout->addWidget(
        new PillButton("Not now", PillButton::Style::secondary, false, actions_.dismissOffer, row));
    return row;
}

QWidget* PillContent::fallbackRow(const FallbackRow& fallback) {
    auto* row = new QWidget();
    QHBoxLayout* layout = pillRowLayout(row);
    auto caption = [&](const char* symbol, const QString& text) {
        bool animated = std::string_view(symbol) == "progress.indicator" && !reduceMotion_;
        layout->addWidget(new CaptionIconView(symbol, animated, row));
        auto* label = new PillText(text, false, row);
        label->setMaximumWidth(widestCaption());
        layout->addWidget(label);
    };
    // Named outside the generic lambda, where GCC 12 cannot resolve the enumerators.
    const HandsFreeAction cancelAction = HandsFreeAction::cancel;
    const HandsFreeAction finishAction = HandsFreeAction::finish;
    // `if constexpr` drops the branches for other cases, so a branch can use fields that its own
    // case has. A case without a branch still compiles and gives an empty row, so a new one must
    // be added here.
    std::visit(
        [&](const auto& value) {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, FallbackRow::DictationActive>) {
                const auto* listening = value.state.template get<DictationState::Listening>();
                bool handsFree = listening != nullptr && listening->handsFree;
                if (handsFree) {
                    layout->addWidget(new HandsFreeButton(cancelAction, actions_.pressHandsFree, row));
                }
                auto* mark = new DictationIndicator(value.state, row);
                marks_.push_back(mark);
                layout->addWidget(mark);
                if (handsFree) {
                    layout->addWidget(new HandsFreeButton(finishAction, actions_.pressHandsFree, row));
                }
            } else if constexpr (std::is_same_v<Case, FallbackRow::DictationCaption>) {
                caption("exclamationmark.circle", QString::fromStdString(value.caption));
            } else if constexpr (std::is_same_v<Case, FallbackRow::DictationFailed>) {
                caption("exclamationmark.circle", QString::fromStdString(value.message));
            } else if constexpr (std::is_same_v<Case, FallbackRow::Notice>) {
                caption("checkmark", QString::fromStdString(value.text));
            } else if constexpr (std::is_same_v<Case, FallbackRow::PermissionMissing>) {
                caption("exclamationmark.circle", QString::fromStdString(value.text));
            } else if constexpr (std::is_same_v<Case, FallbackRow::SpeechDownloading>) {
                // Dividing by 100.0 keeps the fraction, 45 becoming 0.45. pillStructure leaves the
                // percentage in, so a new value rebuilds the row rather than updating the ring.
                layout->addWidget(new DeterminateRing(value.percent / 100.0, row));
                layout->addWidget(new PillText("Downloading speech model", false, row));
                layout->addWidget(new PillText(QString::number(value.percent) + "%", true, row));
            } else if constexpr (std::is_same_v<Case, FallbackRow::SpeechFailed>) {
                caption("exclamationmark.circle", QString::fromStdString(value.caption()));
            } else if constexpr (std::is_same_v<Case, FallbackRow::MeetingProcessing>) {
                caption("progress.indicator", "Finishing transcript");
            } else if constexpr (std::is_same_v<Case, FallbackRow::DictationCopied>) {
                if (value.reason) {
                    caption("exclamationmark.circle", "Copied. " + QString::fromStdString(*value.reason));
                } else {
                    caption("checkmark", "Copied");
                }
            } else if constexpr (std::is_same_v<Case, FallbackRow::DictationCancelled>) {
                layout->addWidget(new PillText("Cancelled", true, row));
                auto* undo =
                    new PillButton("Undo", PillButton::Style::secondary, false, actions_.undoCancel, row);
                // Shares its object name with the undo button of the meeting row, so a lookup by
                // name works for either row.
                undo->setObjectName("dictation-undo");
                layout->addWidget(undo);
            } else if constexpr (std::is_same_v<Case, FallbackRow::SpeechWarming>) {
                caption("progress.indicator", "Preparing speech model");
            } else if constexpr (std::is_same_v<Case, FallbackRow::VoiceActivityUnavailable>) {
                caption("exclamationmark.circle", QString::fromStdString(value.caption()));
            }
        },
        fallback.value());
    return row;
}

} // namespace tamsel::app
