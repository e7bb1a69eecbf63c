/*
 * Lays out the settings panel as one row of sidebar, hairline and two pages, with a close button
 * floating above them. Both pages are built up front and kept; the tab held by SettingsWindow
 * decides which one is visible. Clicks go to that model, and the observed tab comes back here to
 * swap the pages. Calendar requests from the general page run through a callback that does the
 * asking off the main thread.
 */
#include "TamselVoice/Views/Settings/SettingsRoot.h"

#include <memory>

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "Core/Meetings/Calendar/CalendarFeed.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Theme/Symbols.h"
#include "TamselVoice/Views/Design/Glass.h"
#include "TamselVoice/Views/Design/ObservedRender.h"
#include "TamselVoice/Views/Settings/AccountSettingsPage.h"
#include "TamselVoice/Views/Settings/GeneralSettingsPage.h"
#include "TamselVoice/Views/Settings/SettingsSidebar.h"
#include "TamselVoice/Views/Settings/SettingsWindow.h"

namespace tamsel::app {
namespace {

// The close button: "xmark" in t2 on a 28 × 28 glass circle that takes clicks all over.
class SettingsCloseButton : public QAbstractButton {
public:
    explicit SettingsCloseButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName("settings-close");
        setFixedSize(28, 28);
        setToolTip("Close");
        setAccessibleName("Close");
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = ThemeEnvironment::appearance(this);
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        paintGlass(painter, circle, appearance);
        // The 11-wide mark is centred in the 28-wide button: 8.5 + 11 + 8.5 = 28.
        Symbols::draw(painter, "xmark", QRectF(8.5, 8.5, 11, 11), Palette::t2.resolve(appearance));
    }
};

// The hairline between the sidebar and the page.
class SettingsHairline : public QWidget {
public:
    explicit SettingsHairline(QWidget* parent) : QWidget(parent) { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        // The widget is 1 wide because widget sizes are whole numbers; only its left half is
        // filled, which gives the 0.5 line.
        painter.fillRect(QRectF(0, 0, 0.5, height()),
                         Palette::glassEdge.resolve(ThemeEnvironment::appearance(this)));
    }
};

// Asks the feed off the main thread and hands the snapshot back on it; without a feed nothing is asked.
GeneralSettingsPage::RequestCalendar calendarRequester(SettingsWindow& settings, AppState& state) {
    // Holds both arguments by reference, so they must outlive the returned callback. Without a
    // feed `done` is never called, so a caller must not count on an answer.
    return [&settings, &state](std::function<void(CalendarFeed::Snapshot)> done) {
        const std::shared_ptr<CalendarFeed> calendar = settings.calendar();
        if (!calendar) {
            return;
        }
        // The task owns a copy of the shared pointer, which keeps the feed alive until the request
        // returns.
        state.awaitOffMain(
            [calendar] { return calendar->requestAccess(); },
            [done = std::move(done)](Awaited<CalendarFeed::Snapshot>& snapshot) { done(snapshot.get()); });
    };
}

} // namespace

SettingsRoot::SettingsRoot(SettingsWindow& settings, AppState& state, QWidget* parent)
    : QWidget(parent), settings_(settings) {
    setObjectName("settings-view");
    setAccessibleName("Settings");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sidebar_ = new SettingsSidebar(settings, this);
    row->addWidget(sidebar_);
    row->addWidget(new SettingsHairline(this));
    general_ =
        new GeneralSettingsPage(settings, state, settings.status, calendarRequester(settings, state), this);
    account_ = new AccountSettingsPage(settings.account, this);
    row->addWidget(general_, 1);
    row->addWidget(account_, 1);
    // Left out of the row layout so it can overlap the page; resizeEvent places it.
    close_ = new SettingsCloseButton(this);
    connect(close_, &QAbstractButton::clicked, this, [this] { settings_.dismiss(true); });
    // Exactly one page is visible after each run, and since both have stretch 1, the visible one
    // takes all the width beside the sidebar. Raising the button keeps it above its sibling pages,
    // where it can be seen and clicked.
    observeState(this, [this] {
        const bool general = settings_.page() == SettingsWindow::Tab::general;
        general_->setHidden(!general);
        account_->setHidden(general);
        close_->raise();
    });
}

void SettingsRoot::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = ThemeEnvironment::appearance(this);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 14, 14);
    painter.fillPath(shape, Palette::page.resolve(appearance));
    QPainterPath edge;
    // A 0.5 pen is centred on its path, so the path is inset by half of that, 0.25, to keep the
    // whole stroke inside the widget. The radius shrinks by the same amount, 14 - 0.25 = 13.75, so
    // the border stays concentric with the fill.
    edge.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 13.75, 13.75);
    painter.setPen(QPen(Palette::glassEdge.resolve(appearance), 0.5));
    painter.drawPath(edge);
}

void SettingsRoot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Keeps the button 14 from the top and right edges: at a width of 800 its x is 800 - 14 - 28 =
    // 758.
    close_->move(width() - 14 - close_->width(), 14);
    close_->raise();
}

} // namespace tamsel::app
