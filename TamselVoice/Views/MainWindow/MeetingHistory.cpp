/*
 * Shows the meeting list as a scrolling column whose widgets are built in order and only as far as
 * needed. render() recomputes the entries from the state, rebuilds when they differ and decides
 * whether to scroll; fill() adds widgets as the user scrolls, the viewport grows or a scroll
 * target lies further down. The shared rule is that widgets_[i] shows entries_[i] and that
 * widgets_ covers a leading part of entries_. A click on a row changes the state's selection,
 * which comes back through render().
 */
#include "TamselVoice/Views/MainWindow/MeetingHistory.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "TamselVoice/State/AppState.h"
#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Theme/Shapes.h"
#include "TamselVoice/Theme/Symbols.h"
#include "TamselVoice/Views/Design/MeetingMarks.h"
#include "TamselVoice/Views/Design/ObservedRender.h"
#include "TamselVoice/Views/Pages/LiveBars.h"
#include "TamselVoice/Views/Pages/PageText.h"

namespace tamsel::app {
namespace {

constexpr int historyRowPadding = 10;

// The weight depends on selection and so may the line height; sizeHint() and paintEvent() both ask
// here so that they agree.
QFont historyTitleFont(bool selected) {
    return Fonts::system(12.5, selected ? QFont::DemiBold : QFont::Normal);
}

// Qt 6.4 sets no OpenType features, so the digits are the font's own (most sans fonts have even ones).
QFont historyMetadataFont() {
    return Fonts::system(10.5);
}

// A row's context menu with Delete, kept out of the button so that a right click does not open it.
class HistoryMenuRow : public HistoryRow {
public:
    HistoryMenuRow(AppState& state, const MeetingHistoryModel::Row& row, ConfirmDelete confirmDelete,
                   QWidget* parent)
        : HistoryRow(state, row, parent), confirmDelete_(std::move(confirmDelete)) {}

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu menu(this);
        QAction* remove = menu.addAction("Delete");
        remove->setObjectName("history-delete");
        // Present but false shows Delete greyed out. Rows without a value get no menu at all, as
        // build() makes them plain HistoryRows.
        remove->setEnabled(this->row().deleteEnabled.value_or(false));
        // exec() waits for the choice and returns null when the menu is dismissed, which does not
        // match the action.
        if (menu.exec(event->globalPos()) == remove && confirmDelete_) {
            confirmDelete_(this->row().selection);
        }
    }

private:
    ConfirmDelete confirmDelete_;
};

} // namespace

HistoryRow::HistoryRow(AppState& state, const MeetingHistoryModel::Row& row, QWidget* parent)
    : QAbstractButton(parent), row_(row) {
    setObjectName("history-row");
    setText(QString::fromStdString(row.title));
    setToolTip(text());
    setAccessibleName(text());
    setAccessibleDescription(QString::fromStdString(row.metadata));
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The closure holds its own copy of the selection and does not reach back into the row.
    connect(this, &QAbstractButton::clicked, this,
            [&state, selection = row.selection] { state.applySelection(selection); });
    if (row.live) {
        bars_ = new LiveBars(state, this);
        bars_->setObjectName("history-live-bars");
    }
}

// Title line, a gap of 1, metadata line, and 5 of padding above and below. Line heights of 15 and
// 12.4 give 38.4, rounded up to 39 so that the lower line is not cut.
QSize HistoryRow::sizeHint() const {
    const double height = QFontMetricsF(historyTitleFont(row_.selected)).height() + 1 +
                          QFontMetricsF(historyMetadataFont()).height() + 10;
    return {200, int(std::ceil(height))};
}

// No minimum width: a narrow sidebar shortens the texts with an ellipsis instead of forcing the
// row wider.
QSize HistoryRow::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void HistoryRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = ThemeEnvironment::appearance(this);
    // Live wins over selected: a row that is both gets the orange fill, and bars in place of the
    // checkmark.
    if (row_.live) {
        painter.fillPath(roundedRectanglePath(QRectF(rect()), 8), Palette::orange.resolve(appearance));
    } else if (row_.selected) {
        painter.fillPath(roundedRectanglePath(QRectF(rect()), 8), Palette::selected.resolve(appearance));
    }
    const QColor ink = (row_.live ? Palette::ink : Palette::t1).resolve(appearance);
    QColor secondary = (row_.live ? Palette::ink : Palette::t2).resolve(appearance);
    if (row_.live) {
        secondary.setAlphaF(0.72F);
    }
    // The trailing mark's room, then the text column.
    double trailing = 0;
    if (bars_) {
        trailing = bars_->width() + 8;
        // Placed while painting, so the bars keep to the right edge when the row's width changes.
        bars_->move(width() - historyRowPadding - bars_->width(), 5);
    } else if (row_.selected) {
        trailing = 9 + 8;
        Symbols::draw(painter, "checkmark", QRectF(width() - historyRowPadding - 9, 5 + 3, 9, 9),
                      Palette::t2.resolve(appearance));
    }
    // A selected row 200 wide leaves 200 - 20 - 17 = 163 for the text. The lower bound of 0 covers
    // rows narrower than their padding and mark.
    const double textWidth = std::max(0.0, width() - 2.0 * historyRowPadding - trailing);
    const QFont titleFont = historyTitleFont(row_.selected);
    const QFontMetricsF titleMetrics(titleFont);
    painter.setFont(titleFont);
    painter.setPen(ink);
    painter.drawText(QRectF(historyRowPadding, 5, textWidth, titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignTop,
                     titleMetrics.elidedText(text(), Qt::ElideRight, textWidth));
    const QFont metadataFont = historyMetadataFont();
    const QFontMetricsF metadataMetrics(metadataFont);
    painter.setFont(metadataFont);
    painter.setPen(secondary);
    painter.drawText(
        QRectF(historyRowPadding, 5 + titleMetrics.height() + 1, textWidth, metadataMetrics.height()),
        Qt::AlignLeft | Qt::AlignTop,
        metadataMetrics.elidedText(QString::fromStdString(row_.metadata), Qt::ElideRight, textWidth));
}

MeetingHistory::MeetingHistory(AppState& state, ConfirmDelete confirmDelete, QWidget* parent)
    : QWidget(parent), state_(state), confirmDelete_(std::move(confirmDelete)),
      scroll_(new QScrollArea(this)), column_(new QWidget()), rows_(new QVBoxLayout(column_)) {
    setObjectName("meeting-history");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 10, 0, 0);
    layout->setSpacing(6);
    auto* divider = new QFrame(this);
    divider->setObjectName("history-divider");
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dividerColour = divider->palette();
    dividerColour.setColor(QPalette::Window,
                           Palette::glassEdge.resolve(ThemeEnvironment::appearance(parent)));
    divider->setPalette(dividerColour);
    layout->addWidget(divider);

    rows_->setContentsMargins(0, 0, 0, 8);
    rows_->setSpacing(2);
    auto* top = new QWidget(column_);
    top->setObjectName("meetings-top");
    top->setFixedHeight(0);
    // Item 0 of the layout is this anchor and the last is the stretch; fill() relies on both when
    // it computes where to insert.
    rows_->addWidget(top);
    rows_->addStretch(1);
    column_->setAutoFillBackground(false);
    scroll_->setWidget(column_);
    // Sized here, so that rows built on the way to a scroll target count at once.
    scroll_->setWidgetResizable(false);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroll_, 1);
    // The column does not follow the viewport by itself, so eventFilter() passes the viewport's
    // resizes on.
    scroll_->viewport()->installEventFilter(this);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fill(); });
    // Comes last, since render() builds rows and needs the anchor, the stretch and the scroll area
    // in place.
    observeState(this, [this] { render(); });
}

// Looks through built rows only; a meeting further down that has not been built yet gives null, as
// does one not in the list.
QWidget* MeetingHistory::rowFor(const WindowSelection& selection) const {
    for (std::size_t index = 0; index < widgets_.size(); ++index) {
        const auto* row = std::get_if<MeetingHistoryModel::Row>(&entries_[index]);
        if (row && row->selection == selection) {
            return widgets_[index];
        }
    }
    return nullptr;
}

void MeetingHistory::render() {
    std::vector<MeetingHistoryModel::Entry> entries =
        MeetingHistoryModel::entries(state_, platform::Calendar::current());
    const std::optional<WindowSelection> selection = state_.selection.get();
    const MeetingTimeline timeline = state_.meetingTimeline();
    std::optional<std::string> focusID;
    if (timeline.focus) {
        focusID = timeline.focus->id();
    }
    if (entries != entries_) {
        entries_ = std::move(entries);
        rebuild();
    }
    // The first render counts as a change of selection. A changed selection takes precedence, so a
    // focus change arriving with it causes no second scroll.
    if (!rendered_ || selection != selection_) {
        scrollLater(MeetingHistoryModel::onSelection(selection));
    } else if (focusID != focusID_) {
        // Needs the previous focusID_, which is why the stored values are updated after this.
        scrollLater(MeetingHistoryModel::onFocus(focusID_, focusID, selection));
    }
    rendered_ = true;
    selection_ = selection;
    focusID_ = focusID;
}

void MeetingHistory::rebuild() {
    // Read before the widgets go, because the scroll range can shrink with them and take the value
    // along.
    const int value = scroll_->verticalScrollBar()->value();
    const std::size_t built = widgets_.size();
    for (QWidget* widget : widgets_) {
        delete widget;
    }
    widgets_.clear();
    std::optional<std::size_t> keep;
    if (built > 0 && !entries_.empty()) {
        // Builds at least as many entries as before, so the old scroll position can be reached
        // again. With 40 built, 60 new entries give index 39 and 25 give index 24.
        keep = std::min(built, entries_.size()) - 1;
    }
    fill(keep);
    scroll_->verticalScrollBar()->setValue(value);
}

// Builds up to and including `index` if given, and in either case until the column reaches two
// viewport heights below the scroll position. At 300 with a viewport of 500 that is 1300. The
// floor of 100 still builds some rows while the viewport has no height yet.
void MeetingHistory::fill(std::optional<std::size_t> index) {
    const int reach =
        scroll_->verticalScrollBar()->value() + 2 * std::max(scroll_->viewport()->height(), 100);
    bool added = false;
    while (widgets_.size() < entries_.size() &&
           ((index && widgets_.size() <= *index) || column_->sizeHint().height() < reach)) {
        QWidget* widget = build(entries_[widgets_.size()]);
        // After the anchor and the rows built so far, before the closing stretch.
        rows_->insertWidget(int(widgets_.size()) + 1, widget);
        // At once, not on the layout's queued show: the column's height must count it now.
        widget->show();
        widgets_.push_back(widget);
        added = true;
    }
    if (added) {
        sizeColumn();
    }
}

// activate() applies pending layout changes first, so the size hint counts the rows just added. A
// column shorter than the viewport is stretched to its height, and the closing stretch keeps the
// rows at the top.
void MeetingHistory::sizeColumn() {
    rows_->activate();
    column_->resize(scroll_->viewport()->width(),
                    std::max(column_->sizeHint().height(), scroll_->viewport()->height()));
}

QWidget* MeetingHistory::build(const MeetingHistoryModel::Entry& entry) {
    if (const auto* heading = std::get_if<MeetingHistoryModel::Heading>(&entry)) {
        QLabel* label = pageLabel(QString::fromStdString(heading->text), Fonts::system(12, QFont::DemiBold),
                                  Palette::t2, column_);
        label->setObjectName("history-heading");
        label->setContentsMargins(10, int(10 + heading->extraTop), 10, 0);
        label->setAccessibleDescription("header");
        return label;
    }
    if (const auto* row = std::get_if<MeetingHistoryModel::Row>(&entry)) {
        if (row->deleteEnabled) {
            return new HistoryMenuRow(state_, *row, confirmDelete_, column_);
        }
        return new HistoryRow(state_, *row, column_);
    }
    // What is left after headings and rows is the line marking the present. It gets the time at
    // which it is built.
    auto* holder = new QWidget(column_);
    holder->setObjectName("history-now");
    auto* padded = new QVBoxLayout(holder);
    padded->setContentsMargins(10, 10, 10, 10);
    padded->addWidget(new MeetingNowLine(platform::Date::now(), holder));
    return holder;
}

// Waits for the event loop, so the scroll runs after render() has stored its values. The timer is
// bound to this object and does not fire once it is destroyed.
void MeetingHistory::scrollLater(MeetingHistoryModel::Scroll scroll) {
    if (scroll == MeetingHistoryModel::Scroll::none) {
        return;
    }
    QTimer::singleShot(0, this, [this, scroll] { scrollNow(scroll); });
}

void MeetingHistory::scrollNow(MeetingHistoryModel::Scroll scroll) {
    // Read afresh, since the selection may have changed between the request and this call.
    const std::optional<WindowSelection> selection = state_.selection.get();
    if (scroll == MeetingHistoryModel::Scroll::top || !selection) {
        scroll_->verticalScrollBar()->setValue(0);
        return;
    }
    for (std::size_t index = 0; index < entries_.size(); ++index) {
        const auto* row = std::get_if<MeetingHistoryModel::Row>(&entries_[index]);
        if (row && row->selection == *selection) {
            // The target may lie beyond the built part; without this, widgets_[index] could be
            // past the end.
            fill(index);
            scroll_->ensureWidgetVisible(widgets_[index], 0, 0);
            return;
        }
    }
}

// A new width has to reach the column, and a taller viewport may need more rows, hence sizing
// first and filling after.
bool MeetingHistory::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
        sizeColumn();
        fill();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tamsel::app
