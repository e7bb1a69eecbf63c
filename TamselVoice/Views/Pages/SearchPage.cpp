/*
 * Shows search results as a page whose content is rebuilt on every render. The constructor hands
 * render to observeState; render clears the frame, then adds the heading, the ask card and the
 * hits grouped by day. A click on a row goes back through applySelection, while the key handlers
 * get the same days as a list of items, so pointer and keyboard work on the same hits. The page
 * keeps the section and the highlighted selection of the last render, to tell when the frame must
 * be replaced and when to scroll.
 */
#include "TamselVoice/Views/Pages/SearchPage.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Pages/ListPagesModel.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Views/Design/DaylightHeading.h"
#include "TamselVoice/Views/Design/ObservedRender.h"
#include "TamselVoice/Views/Design/TeachingEmpty.h"
#include "TamselVoice/Views/Pages/AskCard.h"
#include "TamselVoice/Views/Pages/JournalKeyHandlers.h"
#include "TamselVoice/Views/Pages/PageFrame.h"
#include "TamselVoice/Views/Pages/PageText.h"
#include "TamselVoice/Views/Pages/RowFeedback.h"

namespace tamsel::app {
namespace {

// A hit: its title and up to three lines of its snippet; the whole row opens it.
class SearchHitRow : public QAbstractButton {
public:
    SearchHitRow(const QString& title, const QString& snippet, bool selected, QWidget* parent)
        : QAbstractButton(parent) {
        setObjectName("search-hit");
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The pointer is not kept: the band makes itself a child of this row, which then owns it.
        new RowFeedback(selected, this);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 16, 0, 16);
        column->setSpacing(6);
        column->addWidget(pageLabel(title, Fonts::system(15, QFont::DemiBold), Palette::t1, this));
        QLabel* text = pageLabel(snippet, Fonts::system(14), Palette::t2, this);
        text->setWordWrap(true);
        const QFontMetrics metrics(text->font());
        // Caps the wrapped snippet at three lines: with a line spacing of 17 the label is at most
        // 51 high.
        text->setMaximumHeight(metrics.lineSpacing() * 3);
        column->addWidget(text);
        auto* rule = new DaylightRule(this);
        // Clicks on the rule fall through to the row, so its last pixel line opens the hit too.
        rule->setAttribute(Qt::WA_TransparentForMouseEvents);
        rule_ = rule;
        setAccessibleName(title);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    // A minimum width of 0 lets the row get narrower than its title; only the height is taken from
    // the layout.
    QSize minimumSizeHint() const override { return {0, layout()->minimumSize().height()}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return layout()->heightForWidth(width); }

protected:
    // QAbstractButton leaves painting to its subclasses; here the child widgets draw all there is
    // to see.
    void paintEvent(QPaintEvent*) override {}
    void resizeEvent(QResizeEvent* event) override {
        QAbstractButton::resizeEvent(event);
        // The rule is not in the layout, so each resize has to put it back on the bottom pixel
        // line.
        rule_->setGeometry(0, height() - 1, width(), 1);
    }

private:
    QWidget* rule_;
};

} // namespace

SearchPage::SearchPage(AppState& state, const WindowActions& actions, ConfirmDelete confirmDelete,
                       QWidget* parent)
    : QWidget(parent), state_(state), actions_(actions), confirmDelete_(std::move(confirmDelete)) {
    setObjectName("search-page");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Made before render is registered, because render sets the handlers on it without a null
    // check.
    keys_ = new KeyCatcher({}, this);
    keys_->lower();
    observeState(this, [this] { render(); });
}

void SearchPage::render() {
    state_.minute.get();
    const platform::Date now = platform::Date::now();
    const platform::Calendar calendar = platform::Calendar::current();
    // The paint is that of the section the search started from.
    const SidebarSection section = state_.section.get();
    // section_ starts empty and so differs from any section: the first render builds the frame,
    // and later ones reuse it until the section changes.
    if (section_ != section) {
        delete frame_;
        frame_ = new PageFrame(section, 160, this);
        layout()->addWidget(frame_);
        section_ = section;
    }
    frame_->setDate(now);
    frame_->clear();
    QVBoxLayout* column = frame_->column();
    const QString query = QString::fromStdString(state_.searchQuery.get());
    column->addWidget(new DaylightHeading(QString::fromUtf8("“") + query + QString::fromUtf8("”"),
                                          "Press Return to ask your meetings.", now, this));
    column->addWidget(new AskCard(state_, actions_, this));
    column->addSpacing(20);
    const std::vector<SearchHit>& hits = state_.searchHits.get();
    if (hits.empty()) {
        QLabel* none = pageLabel("No matching words yet. Try another phrase.", font(), Palette::t2, this);
        none->setObjectName("search-empty");
        column->addWidget(none);
    }
    const std::vector<MeetingRow>& rows = state_.meetingRows.get();
    const std::vector<SearchResults::Day> days =
        SearchResults::days(hits, state_.dictations.get(), rows, calendar);
    const std::optional<WindowSelection>& highlighted = state_.listSelection.get();
    for (const SearchResults::Day& day : days) {
        column->addSpacing(22);
        column->addWidget(pageLabel(QString::fromStdString(SearchResults::dayTitle(day, now, calendar)),
                                    Fonts::system(21, QFont::Normal, Fonts::Design::serif), Palette::t1,
                                    this));
        for (const SearchHit& hit : day.hits) {
            const WindowSelection selection = SearchResults::selection(hit);
            // With nothing highlighted the optional is empty and equals no selection, so no row
            // gets the selected band.
            auto* row = new SearchHitRow(QString::fromStdString(SearchResults::title(hit, rows)),
                                         QString::fromStdString(hit.snippet), highlighted == selection, this);
            PageFrame::markRow(row, selection);
            connect(row, &QAbstractButton::clicked, this,
                    [this, selection] { state_.applySelection(selection); });
            column->addWidget(row);
        }
    }
    column->addStretch(1);
    keys_->setHandlers(journalKeyHandlers(
        std::make_shared<JournalKeys>(state_, SearchResults::items(days), confirmDelete_)));
    // Scrolls only when the highlight has moved to another hit since the last render; the first
    // render and a cleared highlight do not scroll.
    if (rendered_ && highlighted != listSelection_ && highlighted) {
        // Waits for the next turn of the event loop, as the new rows have no final geometry yet.
        // The identity is copied, while frame_ is read when the timer fires; the timer is dropped
        // if the page is destroyed first.
        QTimer::singleShot(
            0, this, [this, identity = PageFrame::identity(*highlighted)] { frame_->centreRow(identity); });
    }
    rendered_ = true;
    listSelection_ = highlighted;
}

} // namespace tamsel::app
