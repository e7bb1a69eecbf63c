/*
 * Fits the flow computed by WrapFlow into Qt's layout interface. Measuring and placing both go
 * through wrapPass, which asks wrapItemSize for the size of an item, so the height promised for a
 * width is the one setGeometry uses.
 */
#include "TamselVoice/Views/Pages/WrapLayout.h"

#include <algorithm>
#include <cmath>

#include <QWidget>

#include "TamselVoice/State/Pages/AskCardModel.h"

namespace tamsel::app {
namespace {

// An item's size under a proposed width (none: its ideal size).
WrapFlow::Size wrapItemSize(QLayoutItem* item, std::optional<double> width) {
    const QSize ideal = item->sizeHint();
    if (!width) {
        return {double(ideal.width()), double(ideal.height())};
    }
    // Rounds down so that an item never exceeds the offer, and treats a negative width as 0: an
    // ideal width of 120 offered 80.6 takes 80.
    const int offered = std::max(0, int(std::floor(*width)));
    const int taken = std::min(ideal.width(), offered);
    // Asks with the width taken, not the width offered, since a narrow item may not use it all.
    const int height = item->hasHeightForWidth() ? item->heightForWidth(taken) : ideal.height();
    return {double(taken), double(height)};
}

WrapFlow::Layout wrapPass(const QList<QLayoutItem*>& items, std::optional<double> width, double spacing) {
    return WrapFlow::layout(width, std::size_t(items.size()), spacing,
                            [&items](std::size_t index, std::optional<double> offered) {
                                return wrapItemSize(items[qsizetype(index)], offered);
                            });
}

} // namespace

WrapLayout::WrapLayout(double spacing, QWidget* parent) : QLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

WrapLayout::~WrapLayout() {
    // takeAt gives up ownership and returns null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void WrapLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

int WrapLayout::count() const {
    return int(items_.size());
}

QLayoutItem* WrapLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* WrapLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int WrapLayout::heightForWidth(int width) const {
    return int(std::ceil(wrapPass(items_, double(width), spacing_).size.height));
}

QSize WrapLayout::sizeHint() const {
    const WrapFlow::Layout flow = wrapPass(items_, std::nullopt, spacing_);
    // The hint is as wide as the widest single item: widths of 60, 90 and 40 give 90.
    double width = 0;
    for (const QLayoutItem* item : items_) {
        width = std::max(width, double(item->sizeHint().width()));
    }
    return {int(std::ceil(width)), int(std::ceil(flow.size.height))};
}

QSize WrapLayout::minimumSize() const {
    return {0, 0};
}

void WrapLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const WrapFlow::Layout flow = wrapPass(items_, double(rect.width()), spacing_);
    for (qsizetype index = 0; index < items_.size(); ++index) {
        // Measured under the same width as the pass above, so size and position belong together.
        const WrapFlow::Size size = wrapItemSize(items_[index], double(rect.width()));
        const WrapFlow::Point at = flow.positions[std::size_t(index)];
        items_[index]->setGeometry(
            QRect(rect.x() + int(at.x), rect.y() + int(at.y), int(size.width), int(size.height)));
    }
}

} // namespace tamsel::app
