/*
 * Keeps one child widget filling the column and swaps it when the route computed from the state
 * gets another identity. The first show event starts the observation, whose callback computes a
 * route and hands it to show, which keeps the current page or deletes it and lets build make its
 * successor. No layout is involved, so the page is sized by hand both when it is made and on
 * resize.
 */
#include "TamselVoice/Views/MainWindow/PageColumn.h"

#include <QPainter>

#include "TamselVoice/State/AppState.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/Design/KeyCatcher.h"
#include "TamselVoice/Views/Design/ObservedRender.h"
#include "TamselVoice/Views/Detail/EventPage.h"
#include "TamselVoice/Views/Detail/MeetingPage.h"
#include "TamselVoice/Views/Detail/VocabularyPage.h"
#include "TamselVoice/Views/MainWindow/AboutPage.h"
#include "TamselVoice/Views/Pages/DictationsPage.h"
#include "TamselVoice/Views/Pages/HomePage.h"
#include "TamselVoice/Views/Pages/MeetingsPage.h"
#include "TamselVoice/Views/Pages/SearchPage.h"

namespace tamsel::app {
namespace {

// The invisible Escape handler a detail page carries behind its content.
void addDetailEscape(QWidget* page, AppState& state, bool meetingPage) {
    // The closure holds the state by reference, so the state must outlive the page that owns the
    // catcher.
    KeyCatcher::Handlers handlers;
    handlers.cancel = [&state, meetingPage] { PageRoute::escapeFromDetail(state, meetingPage); };
    auto* catcher = new KeyCatcher(std::move(handlers), page);
    catcher->lower();
}

} // namespace

PageColumn::PageColumn(AppState& state, const WindowActions& actions, ConfirmDelete confirmDelete,
                       QWidget* parent)
    : QWidget(parent), state_(state), actions_(actions), confirmDelete_(std::move(confirmDelete)),
      route_(PageRoute::Empty{}) {
    setObjectName("page-column");
}

void PageColumn::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The page is built when the column first shows, with the state the window shows: the launch makes
    // the window before the first lists are read, and a page built then would be built again at once.
    if (!following_) {
        // Set once and never cleared, so hiding and showing the column again does not start a
        // second observation.
        following_ = true;
        observeState(this, [this] { show(PageRoute::route(state_)); });
    }
}

void PageColumn::show(PageRoute::Page route) {
    std::string identity = PageRoute::identity(route);
    // The pointer is checked too because it is null before the first build, and turns null if the
    // page is destroyed elsewhere; equal identities must still build then.
    if (identity == identity_ && page_) {
        // The same page follows the state on its own (a reloaded meeting, the recording ending).
        route_ = std::move(route);
        return;
    }
    // The route is stored before build runs, since build reads it by reference.
    delete page_.data();
    route_ = std::move(route);
    identity_ = std::move(identity);
    page_ = build(route_);
    page_->setGeometry(rect());
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    page_->show();
}

// Returns a new child of the column and never null, which lets show use the result unchecked.
QWidget* PageColumn::build(const PageRoute::Page& route) {
    if (std::holds_alternative<PageRoute::Search>(route)) {
        return new SearchPage(state_, actions_, confirmDelete_, this);
    }
    if (std::holds_alternative<PageRoute::Home>(route)) {
        return new HomePage(state_, actions_, this);
    }
    if (std::holds_alternative<PageRoute::Meetings>(route)) {
        return new MeetingsPage(state_, actions_, confirmDelete_, this);
    }
    if (std::holds_alternative<PageRoute::Dictations>(route)) {
        return new DictationsPage(state_, confirmDelete_, this);
    }
    if (std::holds_alternative<PageRoute::Vocabulary>(route)) {
        return new VocabularyPage(state_, actions_.addVocabulary, actions_.removeVocabulary, this);
    }
    if (std::holds_alternative<PageRoute::About>(route)) {
        return new AboutPage(state_, actions_.checkForUpdates, actions_.lastUpdateCheck, this);
    }
    if (const auto* event = std::get_if<PageRoute::Event>(&route)) {
        // Copies the event and callback instead of keeping the pointer into the route, because
        // show overwrites the stored route while a page of the same identity lives on.
        auto record = [recordEvent = actions_.recordEvent, meeting = event->event] {
            if (recordEvent) {
                recordEvent(meeting);
            }
        };
        auto* page = new EventPage(event->event, event->notes, state_, std::move(record), this);
        addDetailEscape(page, state_, false);
        return page;
    }
    if (const auto* meeting = std::get_if<PageRoute::Meeting>(&route)) {
        auto requestDelete = [confirm = confirmDelete_, id = meeting->id] {
            if (confirm) {
                confirm(WindowSelection::meeting(id));
            }
        };
        // A Meeting route requires that the state's selected meeting is set, since it is
        // dereferenced here.
        auto* page = new MeetingPage(state_, actions_, *state_.selectedMeeting.get(), meeting->active,
                                     std::move(requestDelete), this);
        addDetailEscape(page, state_, true);
        return page;
    }
    // Transparent while the selected meeting or event loads.
    auto* empty = new QWidget(this);
    empty->setObjectName("empty-page");
    return empty;
}

void PageColumn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The column paints the background itself, so it also shows through the transparent empty
    // page.
    painter.fillRect(rect(), Palette::page.resolve(ThemeEnvironment::appearance(this)));
}

void PageColumn::resizeEvent(QResizeEvent*) {
    // A resize can come before the first show, when no page exists yet.
    if (page_) {
        page_->setGeometry(rect());
    }
}

} // namespace tamsel::app
