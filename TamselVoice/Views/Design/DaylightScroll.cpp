#include "TamselVoice/Views/Design/DaylightScroll.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include "TamselVoice/State/Design/DaylightPaint.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/Design/DaylightPaintView.h"

namespace tamsel::app {
namespace {

// The scrolled page: the page colour, the paint at its top, the column over them.
class DaylightScrollPage : public QWidget {
public:
    DaylightScrollPage(SidebarSection section, platform::Date date, double height, double paintOffset)
        : section_(section), date_(date), height_(height), paintOffset_(paintOffset) {
        // The page colour covers it whole, and what it paints hangs from its top: a scroll blits what
        // stays in view, and a page grown by a row paints only the row. Both repainted the whole view.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_StaticContents);
    }

    void setDate(platform::Date date) {
        date_ = date;
        update();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        // The paint spans the width, so a new width paints it all again.
        if (event->size().width() != event->oldSize().width()) {
            update();
        }
    }

    void paintEvent(QPaintEvent*) override {
        Appearance appearance = ThemeEnvironment::appearance(this);
        QPainter painter(this);
        painter.fillRect(rect(), Palette::page.resolve(appearance));
        DaylightPaintView::paint(painter, QRectF(0, -paintOffset_, width(), height_), section_, date_, true,
                                 appearance);
    }

private:
    SidebarSection section_;
    platform::Date date_;
    double height_;
    double paintOffset_;
};

// The fade over the bottom edge of the visible area.
class DaylightBottomFade : public QWidget {
public:
    explicit DaylightBottomFade(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QColor page = Palette::page.resolve(ThemeEnvironment::appearance(this));
        QColor clearPage = page;
        clearPage.setAlphaF(0);
        QLinearGradient fade(0, 0, 0, height());
        fade.setColorAt(0, clearPage);
        fade.setColorAt(1, page);
        QPainter(this).fillRect(rect(), fade);
    }
};

} // namespace

DaylightScroll::DaylightScroll(SidebarSection section, platform::Date date, double height, double top,
                               double paintOffset, double bottom, double bottomFade, QWidget* content,
                               QWidget* parent)
    : QScrollArea(parent), content_(content), fade_(nullptr), bottomFade_(bottomFade) {
    setFrameShape(QFrame::NoFrame);
    // A click on a row would otherwise hand the keyboard to the scroll area, away from the list's key
    // catcher: Delete and the arrows must keep reaching the list.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new DaylightScrollPage(section, date, height, paintOffset);
    page->setMinimumHeight(int(height));
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(int(ThemeEnvironment::daylightInset(parent)), int(top), int(PageInset::trailing),
                            int(bottom));
    row->setSpacing(0);
    content_->setMaximumWidth(int(PageInset::maximumColumnWidth));
    row->addWidget(content_, 1);
    // What the column's limit leaves goes to the trailing side.
    row->addStretch(0);
    setWidget(page);
    QPalette colours = viewport()->palette();
    colours.setColor(QPalette::Window, Palette::page.resolve(ThemeEnvironment::appearance(this)));
    viewport()->setPalette(colours);
    fade_ = new DaylightBottomFade(this);
    layOutFade();
}

void DaylightScroll::setDate(platform::Date date) {
    static_cast<DaylightScrollPage*>(widget())->setDate(date);
}

void DaylightScroll::layOutFade() {
    QRect visible = viewport()->geometry();
    fade_->setGeometry(visible.left(), visible.bottom() + 1 - int(bottomFade_), visible.width(),
                       int(bottomFade_));
    fade_->raise();
}

void DaylightScroll::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    layOutFade();
}

void DaylightScroll::showEvent(QShowEvent* event) {
    // The inset is inherited, so it is read again once the page sits in its window.
    if (auto* row = widget()->layout()) {
        QMargins margins = row->contentsMargins();
        margins.setLeft(int(ThemeEnvironment::daylightInset(this)));
        row->setContentsMargins(margins);
    }
    QScrollArea::showEvent(event);
    // The scroll area sized the page when it was first resized, before the page's rows were shown and so
    // before they counted in its height. Setting the same mode again sizes it anew: the first frame shows
    // the rows at their height rather than squeezed into the visible one until the scroll bar's update.
    setWidgetResizable(true);
    layOutFade();
}

} // namespace tamsel::app
