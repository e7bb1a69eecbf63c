#include "TamselVoice/Views/Detail/TurnColumn.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <QTimer>

#include "TamselVoice/Views/Detail/TurnView.h"

namespace tamsel::app {
namespace {

// How far beyond the visible part turns are built, so a short scroll shows built turns.
constexpr int nearMargin = 600;
// How far beyond the visible part turns take their true heights at once; the idle slices measure the
// rest of the built ones first.
constexpr int exactMargin = 0;
// As many views as a scroll by a screen's height lets go, at the least tall turns.
constexpr std::size_t spareViews = 16;
// How long one idle slice lays turns out: short enough that input and a live update wait for little.
constexpr std::chrono::microseconds sliceBudget{4'000};

} // namespace

TurnColumn::TurnColumn(QWidget* parent) : QWidget(parent), slicer_(new QTimer(this)) {
    setObjectName("transcript-turns");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // It paints nothing itself, and each turn view repaints what it changes: a new turn (or a turn taking
    // its true height) leaves the turns above it unpainted.
    setAttribute(Qt::WA_StaticContents);
    slicer_->setSingleShot(true);
    slicer_->setInterval(0);
    QObject::connect(slicer_, &QTimer::timeout, this, [this] { measureSlice(); });
}

void TurnColumn::setTurns(const std::vector<TranscriptTurn>& turns, std::optional<std::size_t> unchanged) {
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
        if (measures.heights.size() > kept) {
            measures.exactCount -= std::size_t(
                std::count(measures.exact.begin() + std::ptrdiff_t(kept), measures.exact.end(), true));
            measures.heights.resize(kept);
            measures.exact.resize(kept);
        }
        measures.tops.resize(std::min(kept, measures.tops.size()));
        measures.topsValid = std::min(kept, measures.topsValid);
    }
    sliceFrom_ = std::min(sliceFrom_, kept);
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
    measureLater();
}

TurnColumn::Measures& TurnColumn::measuresAt(double width) const {
    // The layout asks at more than one width (with and without the scroll bar, say); each keeps its measures,
    // so that asking at the other does not measure every turn again.
    Measures* measures = &measures_[0];
    if (measures->width != width) {
        std::swap(measures_[0], measures_[1]);
        if (measures->width != width) {
            *measures = Measures{width, {}, {}, 0, {}, 0};
        }
    }
    if (measures->heights.size() < turns_.size()) {
        const std::vector<double> guessed =
            TurnView::estimatedHeightsFor(turns_, measures->heights.size(), width);
        measures->heights.insert(measures->heights.end(), guessed.begin(), guessed.end());
        measures->exact.resize(turns_.size(), false);
    }
    if (measures->topsValid < turns_.size()) {
        std::size_t from = measures->topsValid;
        measures->tops.resize(turns_.size());
        double top = from == 0 ? 0 : measures->tops[from - 1] + measures->heights[from - 1] + turnGap;
        for (std::size_t index = from; index < turns_.size(); ++index) {
            measures->tops[index] = top;
            top += measures->heights[index] + turnGap;
        }
        measures->topsValid = turns_.size();
    }
    return *measures;
}

void TurnColumn::measureTurn(Measures& measures, std::size_t index) const {
    if (!measures.exact[index]) {
        setHeight(measures, index, TurnView::heightFor(turns_[index], measures.width));
    }
}

void TurnColumn::measureTurnInView(Measures& measures, std::size_t index) {
    if (measures.exact[index]) {
        return;
    }
    // A turn measured here is about to show: its view lays its text out for drawing as it measures it,
    // where measuring it apart would lay it out once more.
    TurnView*& view = built_[index];
    if (!view) {
        view = viewFor(index);
    }
    setHeight(measures, index, view->heightAt(measures.width));
}

void TurnColumn::setHeight(Measures& measures, std::size_t index, double height) const {
    measures.exact[index] = true;
    ++measures.exactCount;
    if (height != measures.heights[index]) {
        measures.heights[index] = height;
        measures.topsValid = std::min(measures.topsValid, index + 1);
    }
}

TurnView* TurnColumn::viewFor(std::size_t index) {
    if (spare_.empty()) {
        return new TurnView(turns_[index], this);
    }
    TurnView* view = spare_.back();
    spare_.pop_back();
    view->setTurn(turns_[index]);
    return view;
}

std::pair<std::size_t, std::size_t> TurnColumn::turnsBetween(const Measures& measures, double from,
                                                             double to) const {
    const std::vector<double>& tops = measures.tops;
    // The first turn that ends below `from`, then every turn until one starts below `to`.
    std::size_t first = std::size_t(std::upper_bound(tops.begin(), tops.end(), from) - tops.begin());
    first = first > 0 ? first - 1 : 0;
    std::size_t last = first;
    while (last < turns_.size() && tops[last] <= to) {
        ++last;
    }
    return {first, last};
}

bool TurnColumn::measureBetween(double from, double to) {
    Measures& measures = measuresAt(width());
    const auto [first, last] = turnsBetween(measures, from, to);
    bool measured = false;
    for (std::size_t index = first; index < last; ++index) {
        measured = measured || !measures.exact[index];
        measureTurnInView(measures, index);
    }
    return measured;
}

std::size_t TurnColumn::anchor() const {
    return turnsBetween(measuresAt(width()), lastVisible_.top(), lastVisible_.top()).first;
}

double TurnColumn::topOf(std::size_t index) const {
    return index < turns_.size() ? measuresAt(width()).tops[index] : 0;
}

bool TurnColumn::measuredAll() const {
    return measuresAt(width()).exactCount == turns_.size();
}

void TurnColumn::measureAround(std::size_t index, double extent) {
    if (index >= turns_.size()) {
        return;
    }
    // Each pass can move the turn; the next one measures around where it went.
    do {
        const Measures& measures = measuresAt(width());
        const double top = measures.tops[index];
        if (!measureBetween(top - extent, top + measures.heights[index] + extent)) {
            break;
        }
    } while (true);
    updateGeometry();
}

int TurnColumn::heightForWidth(int width) const {
    const Measures& measures = measuresAt(width);
    return turns_.empty() ? 0 : int(std::ceil(measures.tops.back() + measures.heights.back()));
}

QSize TurnColumn::sizeHint() const {
    return {width(), heightForWidth(width())};
}

QRectF TurnColumn::turnRect(std::size_t index) const {
    const Measures& measures = measuresAt(width());
    if (index >= turns_.size()) {
        return {};
    }
    return QRectF(0, measures.tops[index], width(), measures.heights[index]);
}

void TurnColumn::showNear(const QRect& visible) {
    lastVisible_ = visible;
    // Until the layout places the column it has Qt's default width, at which turns would be measured and
    // built only to be measured and laid out again at the true one.
    if (turns_.empty() || visible.isEmpty() || !testAttribute(Qt::WA_Resized)) {
        return;
    }
    // The turns near the view take their true heights before they are built; those above the view move
    // the words it shows, which the scroll takes back.
    const std::size_t anchored = anchor();
    const double anchorBefore = topOf(anchored);
    bool measured = false;
    while (measureBetween(visible.top() - exactMargin, visible.bottom() + exactMargin)) {
        measured = true;
    }
    if (measured) {
        shift_ += topOf(anchored) - anchorBefore;
        updateGeometry();
    }
    const Measures& measures = measuresAt(width());
    const auto [first, last] =
        turnsBetween(measures, visible.top() - nearMargin, visible.bottom() + nearMargin);
    for (auto turn = built_.begin(); turn != built_.end();) {
        if (turn->first < first || turn->first >= last || !measures.exact[turn->first]) {
            release(turn->second);
            turn = built_.erase(turn);
        } else {
            ++turn;
        }
    }
    for (std::size_t index = first; index < last; ++index) {
        // A turn still guessed is built once an idle slice has measured it: a view always has its turn's
        // true height.
        if (!measures.exact[index]) {
            continue;
        }
        TurnView*& view = built_[index];
        if (!view) {
            view = viewFor(index);
        }
        const QRect place(0, int(measures.tops[index]), width(), int(std::ceil(measures.heights[index])));
        if (view->geometry() != place) {
            view->setGeometry(place);
        }
        view->show();
    }
    measureLater();
}

int TurnColumn::takeShift() {
    const int shift = int(std::lround(shift_));
    shift_ -= shift;
    return shift;
}

void TurnColumn::measureLater() {
    if (painted_ && !slicer_->isActive() && width() > 0 && !measuredAll()) {
        slicer_->start();
    }
}

void TurnColumn::measureSlice() {
    // A turn that came since the slice was asked for may have been measured by a scroll to it.
    if (width() <= 0 || measuredAll()) {
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto spent = [start] { return std::chrono::steady_clock::now() - start >= sliceBudget; };
    const std::size_t anchored = anchor();
    const double anchorBefore = topOf(anchored);
    Measures& measures = measuresAt(width());
    // The turns near the view first, those a short scroll shows, then the others from the top.
    const auto [nearFirst, nearLast] =
        turnsBetween(measures, lastVisible_.top() - nearMargin, lastVisible_.bottom() + nearMargin);
    for (std::size_t index = nearFirst; index < nearLast && !spent(); ++index) {
        measureTurnInView(measures, index);
    }
    if (sliceFrom_ >= turns_.size()) {
        sliceFrom_ = 0;
    }
    while (measures.exactCount < turns_.size() && !spent()) {
        while (measures.exact[sliceFrom_]) {
            sliceFrom_ = (sliceFrom_ + 1) % turns_.size();
        }
        measureTurn(measures, sliceFrom_);
    }
    shift_ += topOf(anchored) - anchorBefore;
    updateGeometry();
    measureLater();
    if (onMoved_) {
        onMoved_();
    }
}

void TurnColumn::paintEvent(QPaintEvent*) {
    // The idle measuring waits for the first screen, which it would otherwise delay.
    if (!painted_) {
        painted_ = true;
        measureLater();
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
    // The layout that resized the column may have moved it too: the visible part told before then would
    // measure and build turns that are not in view.
    if (onMoved_) {
        onMoved_();
    } else {
        showNear(lastVisible_);
    }
}

} // namespace tamsel::app
