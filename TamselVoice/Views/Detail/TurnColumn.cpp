#include "TamselVoice/Views/Detail/TurnColumn.h"

#include <algorithm>
#include <cmath>

#include "TamselVoice/Views/Detail/TurnView.h"

namespace tamsel::app {
namespace {

// How far beyond the visible part turns are built, so a short scroll shows built turns.
constexpr int nearMargin = 600;
// As many views as a scroll by a screen's height lets go, at the least tall turns.
constexpr std::size_t spareViews = 16;

} // namespace

TurnColumn::TurnColumn(QWidget* parent) : QWidget(parent) {
    setObjectName("transcript-turns");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TurnColumn::setTurns(const std::vector<Transcript::Turn>& turns, std::optional<std::size_t> unchanged) {
    const std::size_t kept =
        unchanged
            ? std::min({*unchanged, turns_.size(), turns.size()})
            : std::size_t(std::mismatch(turns_.begin(), turns_.end(), turns.begin(), turns.end()).first -
                          turns_.begin());
    if (kept == turns.size() && kept == turns_.size()) {
        return;
    }
    // Only the turns from the first change on are copied, measured and built again.
    turns_.erase(turns_.begin() + std::ptrdiff_t(kept), turns_.end());
    turns_.insert(turns_.end(), turns.begin() + std::ptrdiff_t(kept), turns.end());
    for (Measures& measures : measures_) {
        measures.tops.resize(std::min(kept, measures.tops.size()));
        measures.heights.resize(measures.tops.size());
    }
    for (auto turn = built_.begin(); turn != built_.end();) {
        if (turn->first >= kept) {
            release(turn->second);
            turn = built_.erase(turn);
        } else {
            ++turn;
        }
    }
    updateGeometry();
    showNear(lastVisible_);
}

const TurnColumn::Measures& TurnColumn::measuredAt(double width) const {
    // The layout asks at more than one width (with and without the scroll bar, say); each keeps its measures,
    // so that asking at the other does not measure every turn again.
    Measures* measures = &measures_[0];
    if (measures->width != width) {
        std::swap(measures_[0], measures_[1]);
        if (measures->width != width) {
            *measures = Measures{width, {}, {}};
        }
    }
    if (measures->tops.size() < turns_.size()) {
        std::size_t from = measures->tops.size();
        double top = from == 0 ? 0 : measures->tops[from - 1] + measures->heights[from - 1] + turnGap;
        measures->tops.resize(turns_.size());
        measures->heights.resize(turns_.size());
        for (std::size_t index = from; index < turns_.size(); ++index) {
            measures->tops[index] = top;
            measures->heights[index] = TurnView::heightFor(turns_[index], width);
            top += measures->heights[index] + turnGap;
        }
    }
    return *measures;
}

double TurnColumn::totalHeight(double width) const {
    const Measures& measures = measuredAt(width);
    return turns_.empty() ? 0 : measures.tops.back() + measures.heights.back();
}

int TurnColumn::heightForWidth(int width) const {
    return int(std::ceil(totalHeight(width)));
}

QSize TurnColumn::sizeHint() const {
    return {width(), heightForWidth(width())};
}

QRectF TurnColumn::turnRect(std::size_t index) const {
    const Measures& measures = measuredAt(width());
    if (index >= turns_.size()) {
        return {};
    }
    return QRectF(0, measures.tops[index], width(), measures.heights[index]);
}

void TurnColumn::showNear(const QRect& visible) {
    lastVisible_ = visible;
    if (turns_.empty() || visible.isEmpty()) {
        return;
    }
    const Measures& measures = measuredAt(width());
    const std::vector<double>& tops = measures.tops;
    const double from = visible.top() - nearMargin;
    const double to = visible.bottom() + nearMargin;
    // The first turn that ends below `from`, then every turn until one starts below `to`.
    std::size_t first = std::upper_bound(tops.begin(), tops.end(), from) - tops.begin();
    first = first > 0 ? first - 1 : 0;
    std::size_t last = first;
    while (last < turns_.size() && tops[last] <= to) {
        ++last;
    }
    for (auto turn = built_.begin(); turn != built_.end();) {
        if (turn->first < first || turn->first >= last) {
            release(turn->second);
            turn = built_.erase(turn);
        } else {
            ++turn;
        }
    }
    for (std::size_t index = first; index < last; ++index) {
        TurnView*& view = built_[index];
        if (!view && !spare_.empty()) {
            view = spare_.back();
            spare_.pop_back();
            view->setTurn(turns_[index]);
        } else if (!view) {
            view = new TurnView(turns_[index], this);
        }
        const QRect place(0, int(tops[index]), width(), int(std::ceil(measures.heights[index])));
        if (view->geometry() != place) {
            view->setGeometry(place);
        }
        view->show();
    }
}

void TurnColumn::release(TurnView* view) {
    if (spare_.size() < spareViews) {
        view->hide();
        spare_.push_back(view);
    } else {
        delete view;
    }
}

void TurnColumn::resizeEvent(QResizeEvent*) {
    updateGeometry();
    for (auto& [index, view] : built_) {
        view->setGeometry(turnRect(index).toAlignedRect());
    }
    showNear(lastVisible_);
}

} // namespace tamsel::app
