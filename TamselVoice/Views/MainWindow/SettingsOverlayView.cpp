/*
 * Places the settings widget and a black backing of the same rectangle over the dimmed window.
 * SettingsCard::frame turns the overlay's size and the preferred size into that rectangle, again
 * on each resize and show. The shadow is coloured when the view is made, when it is shown and when
 * applyAppearance() is called from outside. Mouse and wheel events that arrive here are accepted,
 * because Qt hands an ignored one on to the parent widget.
 */
#include "TamselVoice/Views/MainWindow/SettingsOverlayView.h"

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include "TamselVoice/State/MainWindow/SettingsCard.h"
#include "TamselVoice/Theme/Appearance.h"

namespace tamsel::app {
namespace {

constexpr double kLiftRadius = 14;

// The card's black backing with its rounded corners; the shadow effect draws around what it paints.
class SettingsLift : public QWidget {
public:
    explicit SettingsLift(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kLiftRadius, kLiftRadius);
        painter.fillPath(shape, Qt::black);
    }
};

} // namespace

SettingsOverlayView::SettingsOverlayView(QWidget* settingsHost, QSizeF preferredSize, QWidget* parent)
    : QWidget(parent), settingsHost_(settingsHost), lift_(new SettingsLift(this)),
      shadow_(new QGraphicsDropShadowEffect(this)), preferredSize_(preferredSize) {
    setObjectName("settings-overlay");
    setFocusPolicy(Qt::StrongFocus);
    // The effect sits on the backing alone, so the settings view itself is not drawn through it.
    // The backing takes ownership of the effect.
    lift_->setGraphicsEffect(shadow_);
    // The settings view lies above its backing.
    settingsHost_->setParent(this);
    settingsHost_->raise();
    // setParent hides a widget even if it was visible before, so it has to be shown again.
    settingsHost_->show();
    applyAppearance();
    layOutCard();
}

void SettingsOverlayView::applyAppearance() {
    const bool dark = ThemeEnvironment::appearance(this) == Appearance::dark;
    QColor color(Qt::black);
    color.setAlphaF(dark ? 0.85 : 0.22);
    shadow_->setColor(color);
    shadow_->setBlurRadius(dark ? 60 : 40);
    // Down the screen: y grows downwards here.
    shadow_->setOffset(0, 16);
}

void SettingsOverlayView::layOutCard() {
    const platform::Rect area{0, 0, double(width()), double(height())};
    const platform::Rect card = SettingsCard::frame(area, preferredSize_.width(), preferredSize_.height());
    // Rounded once to whole pixels and given to both widgets, so the backing never shows beside
    // the settings view.
    const QRect frame = QRectF(card.x, card.y, card.width, card.height).toRect();
    lift_->setGeometry(frame);
    settingsHost_->setGeometry(frame);
}

void SettingsOverlayView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    QColor dim(Qt::black);
    dim.setAlphaF(0.5);
    // Half-opaque black halves each colour channel beneath it: 200 becomes 100. Only the exposed
    // part is filled.
    painter.fillRect(event->rect(), dim);
}

void SettingsOverlayView::resizeEvent(QResizeEvent*) {
    layOutCard();
}

// The appearance may have changed while the overlay was hidden, so the shadow is refreshed along
// with the frame.
void SettingsOverlayView::showEvent(QShowEvent*) {
    applyAppearance();
    layOutCard();
}

void SettingsOverlayView::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void SettingsOverlayView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void SettingsOverlayView::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

void SettingsOverlayView::wheelEvent(QWheelEvent* event) {
    event->accept();
}

} // namespace tamsel::app
