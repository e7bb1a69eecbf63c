#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <vector>

#include <QWidget>

#include "Core/Transcription/Transcript.h"

namespace tamsel::app {

class TurnView;

// The transcript's turns, 18 apart, each identified by its place in the list. Only the turns near the
// visible part of the page are built as views; the others are only measured, and a turn appended to the
// end measures that turn alone, so a growing live transcript does not lay out the earlier ones again. The
// measures of the last two widths asked are kept. A view whose turn leaves the visible part is kept hidden
// for the next turn that comes into it, so following a live transcript builds no views.
// Main thread.
class TurnColumn : public QWidget {
public:
    static constexpr double turnGap = 18;

    explicit TurnColumn(QWidget* parent = nullptr);

    // `unchanged`, when given, is how many first turns the caller knows are those it gave last; without
    // it the turns are compared.
    void setTurns(const std::vector<Transcript::Turn>& turns,
                  std::optional<std::size_t> unchanged = std::nullopt);
    const std::vector<Transcript::Turn>& turns() const { return turns_; }
    std::size_t count() const { return turns_.size(); }
    // Where the turn lies in the column, at the current width.
    QRectF turnRect(std::size_t index) const;
    // Builds the turns that `visible` (in this column's coordinates) comes near, and lets the others go.
    void showNear(const QRect& visible);
    // The turn views that exist now, by index: what a reader could see.
    const std::map<std::size_t, TurnView*>& builtTurns() const { return built_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The top and height of each turn at one width.
    struct Measures {
        double width = -1;
        std::vector<double> tops;
        std::vector<double> heights;
    };

    // The measures at `width`, each turn not yet measured at it measured now.
    const Measures& measuredAt(double width) const;
    double totalHeight(double width) const;
    // Hides `view` for a later turn, or deletes it when enough are kept.
    void release(TurnView* view);

    std::vector<Transcript::Turn> turns_;
    // The latest width asked first.
    mutable std::array<Measures, 2> measures_;
    std::map<std::size_t, TurnView*> built_;
    // Hidden views that showed turns no longer near, for turns that come near.
    std::vector<TurnView*> spare_;
    QRect lastVisible_;
};

} // namespace tamsel::app
