/*
 * Builds a dark strip of fixed height that callers fill through row(), and paints its capsule by
 * hand. The appearance set for the children and the one used in painting are both fixed to dark,
 * so they must change together.
 */
#include "TamselVoice/Views/Blocks/PillCapsule.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPathStroker>

#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Theme/Shapes.h"

namespace tamsel::app {

PillCapsule::PillCapsule(int spacing, QWidget* parent) : QWidget(parent) {
    ThemeEnvironment::setAppearance(this, Appearance::dark);
    // The corners outside the capsule are left unpainted, so what lies behind has to show there.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(capsuleHeight);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(14, 0, 5, 0);
    row_->setSpacing(spacing);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    QColor shade(Qt::black);
    shade.setAlphaF(0.25f);
    shadow->setColor(shade);
    // Qt's blur radius spreads further than a shadow radius in points; twice it reads alike.
    shadow->setBlurRadius(14);
    shadow->setOffset(0, 4);
    setGraphicsEffect(shadow);
}

void PillCapsule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape = capsulePath(QRectF(rect()));
    painter.fillPath(shape, Palette::stage.resolve(Appearance::dark));
    QPainterPathStroker stroker;
    stroker.setWidth(1.0);
    QColor edge(Qt::white);
    edge.setAlphaF(0.18f);
    // The stroke is 1 wide and centred on the outline; intersecting it with the shape drops the
    // outer half and leaves 0.5 inside.
    painter.fillPath(stroker.createStroke(shape).intersected(shape), edge);
}

} // namespace tamsel::app
