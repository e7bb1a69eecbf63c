/*
 * Renders the dictation journal: a heading, then a header and rows for each day, or a teaching
 * block when there are no dictations. observeState runs render(), which throws away the frame's
 * content and builds it anew from the state, including the keyboard handlers. Rows get their
 * highlight as a constructor argument and hand deletion to confirmDelete_. At its end render()
 * compares the opened and highlighted selections with those of the previous run to decide whether
 * to scroll.
 */
#include "TamselVoice/Views/Pages/DictationsPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Pages/ListPagesModel.h"
#include "TamselVoice/State/Timeline.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Views/Design/DaylightHeading.h"
#include "TamselVoice/Views/Design/KeyCatcher.h"
#include "TamselVoice/Views/Design/ObservedRender.h"
#include "TamselVoice/Views/Design/TeachingEmpty.h"
#include "TamselVoice/Views/Pages/DictationJournalRow.h"
#include "TamselVoice/Views/Pages/JournalKeyHandlers.h"
#include "TamselVoice/Views/Pages/PageFrame.h"
#include "TamselVoice/Views/Pages/PageText.h"

namespace tamsel::app {

DictationsPage::DictationsPage(AppState& state, ConfirmDelete confirmDelete, QWidget* parent)
    : QWidget(parent), state_(state), confirmDelete_(std::move(confirmDelete)) {
    setObjectName("dictations-page");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frame_ = new PageFrame(SidebarSection::dictations, 160, this);
    layout->addWidget(frame_);
    // Starts without handlers, as render() supplies them, and lies below the frame so that it
    // covers none of it.
    keys_ = new KeyCatcher({}, this);
    keys_->lower();
    // Last, because render() uses both frame_ and keys_.
    observeState(this, [this] { render(); });
}

void DictationsPage::render() {
    // The value itself is unused. Reading it ties the page to the passing minute, so after
    // midnight the day titles are worked out from a fresh `now`; originalDictations is read below
    // in the same way, as the rows fix their original's block when built.
    state_.minute.get();
    const platform::Date now = platform::Date::now();
    const platform::Calendar calendar = platform::Calendar::current();
    const std::vector<Dictation>& dictations = state_.dictations.get();
    const std::optional<WindowSelection>& highlighted = state_.listSelection.get();
    state_.originalDictations.get();
    frame_->setDate(now);
    frame_->clear();
    QVBoxLayout* column = frame_->column();
    column->addWidget(
        new DaylightHeading("Dictations", "Everything you said. Ready to use again.", now, this));
    if (dictations.empty()) {
        column->addWidget(new TeachingEmpty(
            "Say your first sentence.",
            QString::fromStdString(state_.dictationTeaching() + " Everything you say is kept here."),
            "text.cursor", this));
    }
    for (const DayGroup<Dictation>& day : DictationJournal::days(dictations, calendar)) {
        auto* header = new QWidget(this);
        header->setObjectName("dictation-day");
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(0, 22, 0, 10);
        row->addWidget(pageLabel(QString::fromStdString(Timeline::dayTitle(day.day, now, calendar)),
                                 Fonts::system(21, QFont::Normal, Fonts::Design::serif), Palette::t1,
                                 header));
        row->addStretch(1);
        QLabel* count = pageLabel(
            QString::fromStdString(DictationJournal::wordCountText(DictationJournal::wordCount(day.items))),
            Fonts::system(12.5, QFont::Normal, Fonts::Design::monospaced), Palette::t2, header);
        count->setObjectName("dictation-day-words");
        row->addWidget(count);
        column->addWidget(header);
        for (const Dictation& dictation : day.items) {
            const WindowSelection selection = WindowSelection::dictation(dictation.id);
            // An empty `highlighted` equals no selection, so then no row is built as selected.
            auto* journalRow = new DictationJournalRow(
                dictation, state_, highlighted == selection,
                [confirm = confirmDelete_, selection] {
                    if (confirm) {
                        confirm(selection);
                    }
                },
                this);
            // Ties the row to its selection, so that centreRow() can be asked for it by identity.
            PageFrame::markRow(journalRow, selection);
            column->addWidget(journalRow);
        }
    }
    column->addStretch(1);
    // Made anew on each render, because the keys work on the list of dictations as it is now.
    KeyCatcher::Handlers handlers = journalKeyHandlers(
        std::make_shared<JournalKeys>(state_, DictationJournal::items(dictations), confirmDelete_));
    // The rows' text never holds the focus, so Ctrl+C copies words selected in it, else the row's way.
    handlers.copy = [this, copyRow = std::move(handlers.copy)] {
        for (const DictationJournalRow* row : findChildren<DictationJournalRow*>()) {
            if (const QString selected = row->selectedText(); !selected.isEmpty()) {
                copyPlainText(selected.toStdString());
                return true;
            }
        }
        return copyRow();
    };
    keys_->setHandlers(std::move(handlers));

    // The opened dictation is centred when it changes and once at first; the highlight when it changes.
    const std::optional<WindowSelection>& opened = state_.selection.get();
    std::optional<std::string> target;
    // On the first render an opened dictation is the target, while a highlight alone is not. If
    // both change later, the highlight wins because it is assigned second. A run caused by the
    // minute finds both unchanged and leaves the scroll position to the reader.
    if ((!rendered_ || opened != selection_) && opened && opened->dictationCase()) {
        target = PageFrame::identity(*opened);
    }
    if (rendered_ && highlighted != listSelection_ && highlighted && highlighted->dictationCase()) {
        target = PageFrame::identity(*highlighted);
    }
    if (target) {
        // Waits for the next pass of the event loop, as the rows just added have no final
        // positions yet. With `this` as context the call is dropped if the page is destroyed
        // first.
        QTimer::singleShot(0, this, [this, identity = *target] { frame_->centreRow(identity); });
    }
    rendered_ = true;
    selection_ = opened;
    listSelection_ = highlighted;
}

} // namespace tamsel::app
