#include "TamselVoice/Views/Pages/HeroKeycap.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/Design/Glass.h"

namespace tamsel::app {

HeroKeycap::HeroKeycap(std::optional<Shortcut> shortcut, double size, double scale, double frame,
                       QWidget* parent)
    : QWidget(parent), text_(shortcut ? QString::fromStdString(shortcut->text()) : QString()), size_(size),
      scale_(scale) {
    setObjectName("hero-keycap");
    setFixedSize(int(frame), int(frame));
    setAccessibleName(text_);
}

void HeroKeycap::paintEvent(QPaintEvent*) {
    const Appearance appearance = ThemeEnvironment::appearance(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(scale_, scale_);
    const QRectF cap(-size_ / 2, -size_ / 2, size_, size_);
    QPainterPath shape;
    shape.addRoundedRect(cap, size_ * 0.22, size_ * 0.22);
    paintGlass(painter, shape, appearance);
    if (text_.isEmpty()) {
        return;
    }
    // The key text as large as fits the cap's inner width.
    QFont font = Fonts::system(size_ * 0.3, QFont::Medium);
    const double room = size_ * 0.8;
    const double advance = QFontMetricsF(font).horizontalAdvance(text_);
    if (advance > room) {
        font.setPixelSize(std::max(1, int(size_ * 0.3 * room / advance)));
    }
    painter.setFont(font);
    painter.setPen(Palette::t1.resolve(appearance));
    painter.drawText(cap, Qt::AlignCenter, text_);
}

} // namespace tamsel::app
