/*
 * Paints a gradient band behind a list row and keeps it in step with the pointer by watching the
 * row's own events. The band is a child of the row and its event filter: the filter follows
 * resizes and records hover, and a hover change asks for a repaint.
 */
#include "TamselVoice/Views/Pages/RowFeedback.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>

#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/Design/Accessibility.h"

namespace tamsel::app {

RowFeedback::RowFeedback(bool selected, QWidget* row) : QWidget(row), selected_(selected) {
    setObjectName("row-feedback");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    row->setAttribute(Qt::WA_Hover);
    row->installEventFilter(this);
    setGeometry(row->rect());
    lower();
    Accessibility::setSelected(row, selected);
}

bool RowFeedback::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent()) {
        switch (event->type()) {
        case QEvent::Resize:
            setGeometry(parentWidget()->rect());
            break;
        case QEvent::Enter:
        case QEvent::HoverEnter:
            hovered_ = true;
            update();
            break;
        case QEvent::Leave:
        case QEvent::HoverLeave:
            hovered_ = false;
            update();
            break;
        default:
            break;
        }
    }
    // False lets the row go on handling the event itself, so watching takes nothing away from it.
    return false;
}

void RowFeedback::paintEvent(QPaintEvent*) {
    if (!selected_ && !hovered_) {
        return;
    }
    const Appearance appearance = ThemeEnvironment::appearance(this);
    const QColor band = (selected_ ? Palette::selected : Palette::glass).resolve(appearance);
    QColor clear = band;
    // Only the alpha drops, so the ends keep the band's hue; at a width of 400 each fade is 12
    // wide.
    clear.setAlphaF(0);
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0, clear);
    gradient.setColorAt(0.03, band);
    gradient.setColorAt(0.97, band);
    gradient.setColorAt(1, clear);
    QPainter(this).fillRect(rect(), gradient);
}

} // namespace tamsel::app
