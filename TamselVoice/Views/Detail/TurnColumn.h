#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QWidget>

#include "Core/Transcription/Transcript.h"

class QTimer;

namespace tamsel::app {

class TurnView;

// The transcript's turns, 18 apart, each identified by its place in the list. Laying a turn's text out is
// what costs, so a turn first takes a height guessed from its length; the turns near the visible part are
// laid out at once, the others a slice at a time while the event loop is idle, and a turn appended to the
// end lays out that turn alone. When a turn above the visible part takes its true height, the column moves
// what follows it, and `takeShift` says by how much the view must scroll to keep showing the same words.
// Only the turns near the visible part are built as views; a view whose turn leaves it is kept hidden for
// the next turn that comes into it, so following a live transcript builds no views. The measures of the
// last two widths asked are kept. Main thread.
class TurnColumn : public QWidget {
public:
    static constexpr double turnGap = 18;

    explicit TurnColumn(QWidget* parent = nullptr);

    // `unchanged`, when given, is how many first turns the caller knows are those it gave last; without
    // it the turns are compared.
    void setTurns(const std::vector<TranscriptTurn>& turns,
                  std::optional<std::size_t> unchanged = std::nullopt);
    const std::vector<TranscriptTurn>& turns() const { return turns_; }
    std::size_t count() const { return turns_.size(); }
    // Where the turn lies in the column now, at the current width: exact once it and every turn above it
    // are measured.
    QRectF turnRect(std::size_t index) const;
    // Whether every turn has its true height at the current width.
    bool measuredAll() const;
    // Gives the turns within `extent` of the turn at `index` their true heights, so that a scroll to it
    // lands where it will stay.
    void measureAround(std::size_t index, double extent);
    // Measures and builds the turns that `visible` (in this column's coordinates) comes near, and lets
    // the others go.
    void showNear(const QRect& visible);
    // How far the words that were at the top of the visible part have moved down since last asked.
    int takeShift();
    // Called once a slice of idle measuring has moved or resized turns, or the column has a new size: the
    // owner tells which part is visible now (showNear).
    void setOnMoved(std::function<void()> onMoved) { onMoved_ = std::move(onMoved); }
    // The turn views that exist now, by index: what a reader could see.
    const std::map<std::size_t, TurnView*>& builtTurns() const { return built_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The height and top of each turn at one width, and which heights are laid out rather than guessed.
    struct Measures {
        double width = -1;
        std::vector<double> heights;
        std::vector<bool> exact;
        std::size_t exactCount = 0;
        std::vector<double> tops;
        // The tops before this index hold.
        std::size_t topsValid = 0;
    };

    // The measures at `width`, a guess for each turn not yet in them, their tops up to date.
    Measures& measuresAt(double width) const;
    // Lays out the turns that lie between `from` and `to` and were only guessed; false when none was.
    bool measureBetween(double from, double to);
    void measureTurn(Measures& measures, std::size_t index) const;
    // Measures the turn with the view that shows it, made or handed over now.
    void measureTurnInView(Measures& measures, std::size_t index);
    void setHeight(Measures& measures, std::size_t index, double height) const;
    // A view for the turn at `index`: a spare one given that turn, or a new one.
    TurnView* viewFor(std::size_t index);
    // The turns that reach into [from, to]: the first index and the one after the last.
    std::pair<std::size_t, std::size_t> turnsBetween(const Measures& measures, double from, double to) const;
    // The turn at the top of the last visible part, whose words stay in place as turns are measured.
    std::size_t anchor() const;
    double topOf(std::size_t index) const;
    void measureSlice();
    void measureLater();
    // Hides `view` for a later turn, or deletes it when enough are kept.
    void release(TurnView* view);

    std::vector<TranscriptTurn> turns_;
    // The latest width asked first.
    mutable std::array<Measures, 2> measures_;
    std::map<std::size_t, TurnView*> built_;
    // Hidden views that showed turns no longer near, for turns that come near.
    std::vector<TurnView*> spare_;
    QRect lastVisible_;
    double shift_ = 0;
    // Where idle measuring looks for the next guessed turn.
    std::size_t sliceFrom_ = 0;
    QTimer* slicer_;
    bool painted_ = false;
    std::function<void()> onMoved_;
};

} // namespace tamsel::app
