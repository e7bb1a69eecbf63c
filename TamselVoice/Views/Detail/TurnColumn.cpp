#include "TamselVoice/Views/Detail/TurnColumn.h"

#include <algorithm>
#include <cmath>

#include "TamselVoice/Views/Detail/TurnView.h"

namespace tamsel::app {
namespace {

// How far beyond the visible part turns are built, so a short scroll shows built turns.
constexpr int nearMargin = 600;

} // namespace

TurnColumn::TurnColumn(QWidget* parent) : QWidget(parent) {
    setObjectName("transcript-turns");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TurnColumn::setTurns(std::vector<Transcript::Turn> turns) {
    const std::size_t kept =
        std::mismatch(turns_.begin(), turns_.end(), turns.begin(), turns.end()).first - turns_.begin();
    if (kept == turns.size() && kept == turns_.size()) {
        return;
    }
    turns_ = std::move(turns);
    if (static_cast<double>(width()) == measuredWidth_) {
        // The turns before the first change keep their measures.
        tops_.resize(std::min(kept, tops_.size()));
        heights_.resize(tops_.size());
    }
    for (auto turn = built_.begin(); turn != built_.end();) {
        if (turn->first >= kept) {
            delete turn->second;
            turn = built_.erase(turn);
        } else {
            ++turn;
        }
    }
    updateGeometry();
    showNear(lastVisible_);
}

void TurnColumn::measureFrom(std::size_t from, double width) const {
    double top = from == 0 ? 0 : tops_[from - 1] + heights_[from - 1] + turnGap;
    tops_.resize(turns_.size());
    heights_.resize(turns_.size());
    for (std::size_t index = from; index < turns_.size(); ++index) {
        tops_[index] = top;
        heights_[index] = TurnView::heightFor(turns_[index], width);
        top += heights_[index] + turnGap;
    }
}

double TurnColumn::totalHeight(double width) const {
    if (width != measuredWidth_) {
        measuredWidth_ = width;
        tops_.clear();
        heights_.clear();
    }
    if (tops_.size() < turns_.size()) {
        measureFrom(tops_.size(), width);
    }
    return turns_.empty() ? 0 : tops_.back() + heights_.back();
}

int TurnColumn::heightForWidth(int width) const {
    return int(std::ceil(totalHeight(width)));
}

QSize TurnColumn::sizeHint() const {
    return {width(), heightForWidth(width())};
}

QRectF TurnColumn::turnRect(std::size_t index) const {
    totalHeight(width());
    if (index >= turns_.size()) {
        return {};
    }
    return QRectF(0, tops_[index], width(), heights_[index]);
}

void TurnColumn::showNear(const QRect& visible) {
    lastVisible_ = visible;
    if (turns_.empty() || visible.isEmpty()) {
        return;
    }
    totalHeight(width());
    const double from = visible.top() - nearMargin;
    const double to = visible.bottom() + nearMargin;
    // The first turn that ends below `from`, then every turn until one starts below `to`.
    std::size_t first = std::upper_bound(tops_.begin(), tops_.end(), from) - tops_.begin();
    first = first > 0 ? first - 1 : 0;
    std::size_t last = first;
    while (last < turns_.size() && tops_[last] <= to) {
        ++last;
    }
    for (auto turn = built_.begin(); turn != built_.end();) {
        if (turn->first < first || turn->first >= last) {
            delete turn->second;
            turn = built_.erase(turn);
        } else {
            ++turn;
        }
    }
    for (std::size_t index = first; index < last; ++index) {
        TurnView*& view = built_[index];
        if (!view) {
            view = new TurnView(turns_[index], this);
        }
        const QRect place(0, int(tops_[index]), width(), int(std::ceil(heights_[index])));
        if (view->geometry() != place) {
            view->setGeometry(place);
        }
        view->show();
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
