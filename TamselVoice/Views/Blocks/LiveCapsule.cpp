/*
 * Shows a dot, the time elapsed since a start and a Stop button in one row. A timer calls tick(),
 * which asks the time source anew and works the elapsed text out from the start, so a late or
 * missed tick adds no drift.
 */
#include "TamselVoice/Views/Blocks/LiveCapsule.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "TamselVoice/State/Blocks/CapsuleTexts.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/Indicator/PillButton.h"

namespace tamsel::app {
namespace {

// The recording dot: an orange circle 9 across.
class LiveCapsuleDot : public QWidget {
public:
    explicit LiveCapsuleDot(QWidget* parent) : QWidget(parent) {
        setFixedSize(9, 9);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath dot;
        dot.addEllipse(QRectF(rect()));
        // Orange is a fixed colour, so naming the dark appearance gives the same value as the
        // light one would.
        painter.fillPath(dot, Palette::orange.resolve(Appearance::dark));
    }
};

} // namespace

LiveCapsule::LiveCapsule(platform::Date startedAt, std::function<void()> stop, QWidget* parent,
                         TimeSource now)
    : PillCapsule(10, parent), startedAt_(startedAt), now_(std::move(now)) {
    row()->addWidget(new LiveCapsuleDot(this), 0, Qt::AlignVCenter);
    time_ = new QLabel(this);
    time_->setTextFormat(Qt::PlainText);
    // The sans-serif faces fontconfig gives have tabular digits, so the time does not jitter.
    time_->setFont(Fonts::system(13, QFont::Medium));
    // White is set on the label's own palette and not through ThemeInk, so a change of appearance
    // does not resolve it again.
    QPalette colours = time_->palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    time_->setPalette(colours);
    time_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row()->addWidget(time_, 0, Qt::AlignVCenter);
    stop_ = new PillButton("Stop", PillButton::Style::secondary, true, std::move(stop), this);
    row()->addWidget(stop_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Fills the label at once; it would otherwise stay empty until the first timeout, a second
    // later.
    tick();
    timer_.setInterval(1000);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    timer_.start();
}

void LiveCapsule::tick() {
    QString text = QString::fromStdString(liveCapsuleElapsed(startedAt_, now_()));
    // A tick that yields the same text leaves the label untouched.
    if (text != time_->text()) {
        time_->setText(text);
    }
}

} // namespace tamsel::app
