/*
 * Draws a meeting's status as an indicator, a message and one button, and passes presses on to the
 * host. lifecycle() works the status out anew from the app state, the stored meeting and notes and
 * the notes switch; refresh draws from it, at the end of the constructor and after setMeeting. The
 * two layouts differ in what a press follows: the full one uses the action saved at the last
 * drawing, the compact one asks lifecycle() again.
 */
#include "TamselVoice/Views/Notes/MeetingLifecycleGroup.h"

#include <utility>

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "Core/Cloud/CloudSwitches.h"
#include "Platform/Desktop/ReduceMotion.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Meetings/MeetingLifecycleGroupModel.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Theme/Symbols.h"
#include "TamselVoice/Views/Design/Accessibility.h"
#include "TamselVoice/Views/Design/Glass.h"
#include "TamselVoice/Views/Design/LineLimitedLabel.h"

namespace tamsel::app {

// The 14 × 14 progress mark: an arc turning while it spins, the still hourglass otherwise.
class LifecycleSpinner : public QWidget {
public:
    explicit LifecycleSpinner(QWidget* parent) : QWidget(parent) {
        setFixedSize(14, 14);
        // A tick every 80 ms turns the arc by 30 degrees, so a full turn takes 12 ticks, or 960
        // ms. The angle wraps from 330 to 0.
        timer_.setInterval(80);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            angle_ = (angle_ + 30) % 360;
            QWidget::update();
        });
    }

    // The timer runs only while the arc is shown, so the hourglass and the hidden state cost no
    // repeated repaints. The angle is kept, so the arc goes on from where it stood when the
    // spinner is shown again.
    void showIndicator(MeetingLifecycleGroupModel::Indicator shown) {
        indicator_ = shown;
        setVisible(shown != MeetingLifecycleGroupModel::Indicator::none);
        if (shown == MeetingLifecycleGroupModel::Indicator::spinner) {
            timer_.start();
        } else {
            timer_.stop();
        }
        QWidget::update();
    }
    MeetingLifecycleGroupModel::Indicator indicator() const { return indicator_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = Palette::t2.resolve(ThemeEnvironment::appearance(this));
        const QRectF box(0, 0, 14, 14);
        if (indicator_ == MeetingLifecycleGroupModel::Indicator::hourglass) {
            Symbols::draw(painter, QStringLiteral("hourglass"), box, ink);
            return;
        }
        painter.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock. The
        // negative start therefore turns the arc clockwise, and 270 * 16 spans three quarters of
        // the circle. The 1.5 inset leaves room for the stroke, which reaches 0.8 beyond its path.
        painter.drawArc(box.adjusted(1.5, 1.5, -1.5, -1.5), -angle_ * 16, 270 * 16);
    }

private:
    QTimer timer_;
    int angle_ = 0;
    MeetingLifecycleGroupModel::Indicator indicator_ = MeetingLifecycleGroupModel::Indicator::none;
};

MeetingLifecycleGroup::MeetingLifecycleGroup(AppState& state, Meeting meeting, MeetingNotes notes,
                                             bool compact, std::function<void()> openFullMeeting,
                                             Perform perform, QWidget* parent)
    : QWidget(parent), state_(state), meeting_(std::move(meeting)), notes_(std::move(notes)),
      compact_(compact), openFullMeeting_(std::move(openFullMeeting)), perform_(std::move(perform)),
      indicator_(new LifecycleSpinner(this)), message_(new LineLimitedLabel(compact ? 2 : 0, this)) {
    setObjectName(QStringLiteral("meeting-lifecycle-status"));
    setAccessibleName(QStringLiteral("meeting-lifecycle-status"));
    const QFont groupFont = Fonts::system(compact_ ? 12 : 12.5);
    setFont(groupFont);
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, Palette::t2.resolve(ThemeEnvironment::appearance(this)));
    setPalette(colors);

    // In the compact layout two lines at most, the second cut with an ellipsis; the tooltip holds the whole
    // message.
    message_->setObjectName(QStringLiteral("meeting-lifecycle-message"));
    Accessibility::hide(indicator_);

    auto* statusLine = new QHBoxLayout;
    statusLine->setContentsMargins(0, 0, 0, 0);
    statusLine->setSpacing(8);
    statusLine->addWidget(indicator_, 0, Qt::AlignTop);
    statusLine->addWidget(message_, 1, Qt::AlignTop);

    // Both branches must set button_, which has no value until then; the connection and refresh
    // below use it.
    if (compact_) {
        auto* capsule = new CapsuleButton(tr("Open full meeting"), true, this);
        capsule->setMinimumHeight(32);
        button_ = capsule;
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addLayout(statusLine, 1);
        row->addWidget(button_, 0, Qt::AlignVCenter);
    } else {
        auto* text = new QPushButton(this);
        text->setFlat(true);
        QFont semibold = groupFont;
        semibold.setWeight(QFont::DemiBold);
        text->setFont(semibold);
        text->setObjectName(QStringLiteral("meeting-enhancement-action"));
        button_ = text;
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        stack->addLayout(statusLine);
        stack->addWidget(button_, 0, Qt::AlignLeft);
    }
    QObject::connect(button_, &QAbstractButton::clicked, this, [this] { pressed(); });
    refresh();
}

void MeetingLifecycleGroup::setMeeting(Meeting meeting, MeetingNotes notes) {
    meeting_ = std::move(meeting);
    notes_ = std::move(notes);
    refresh();
}

// Not cached: two calls can differ when the app state or the switch changes between them.
MeetingLifecycle MeetingLifecycleGroup::lifecycle() const {
    // The notes switch is read afresh at every rendering.
    const bool automatic = CloudSwitches::isEnabled(CloudSwitches::notesKey, CloudSwitches::defaults());
    return MeetingLifecycleGroupModel::lifecycle(state_, meeting_, notes_, automatic);
}

QString MeetingLifecycleGroup::message() const {
    return message_->text();
}

// Reads what was last drawn, as message() and hourglassShown() do; lifecycle() may already have
// moved on.
bool MeetingLifecycleGroup::spinning() const {
    return indicator_->indicator() == MeetingLifecycleGroupModel::Indicator::spinner;
}

bool MeetingLifecycleGroup::hourglassShown() const {
    return indicator_->indicator() == MeetingLifecycleGroupModel::Indicator::hourglass;
}

void MeetingLifecycleGroup::refresh() {
    const MeetingLifecycle current = lifecycle();
    const bool reduceMotion = platform::ReduceMotion::enabled();
    // The model picks the indicator from the lifecycle, the group's visibility and the reduced
    // motion setting, all read at this moment; a change in them shows only at the next refresh.
    indicator_->showIndicator(MeetingLifecycleGroupModel::indicator(
        current, MeetingLifecycleGroupModel::visible(state_, compact_), reduceMotion));
    const QString text = QString::fromStdString(current.message());
    message_->setText(text);
    message_->setToolTip(text);
    // The capsule keeps its title; only its object name follows the lifecycle. drawnAction_ stays
    // empty in this layout.
    if (compact_) {
        button_->setObjectName(
            QString::fromUtf8(MeetingLifecycleGroupModel::compactButtonIdentifier(current).data()));
        return;
    }
    // Saved together with the title, so that a press carries out what the button said even if the
    // lifecycle has changed since.
    drawnAction_ = current.action();
    const auto title = current.actionTitle();
    button_->setVisible(title.has_value());
    if (title) {
        // Passed with its length, so the title need not end in a null.
        button_->setText(QString::fromUtf8(title->data(), static_cast<int>(title->size())));
    }
}

void MeetingLifecycleGroup::pressed() {
    if (!compact_) {
        if (drawnAction_ && perform_) {
            perform_(*drawnAction_);
        }
        return;
    }
    // Decided again at the moment of the press.
    if (const auto action = MeetingLifecycleGroupModel::compactPress(lifecycle())) {
        // An action takes the place of opening the meeting: with no perform_ set, the press does
        // nothing.
        if (perform_) {
            perform_(*action);
        }
    } else if (openFullMeeting_) {
        openFullMeeting_();
    }
}

} // namespace tamsel::app
