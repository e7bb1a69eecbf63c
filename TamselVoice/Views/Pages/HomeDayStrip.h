#pragma once

#include <vector>

#include <QAbstractButton>
#include <QWidget>

#include "Platform/Foundation/Date.h"
#include "TamselVoice/State/Home/HomeDay.h"

namespace tamsel::app {

class AppState;

// One meeting's block on the day strip: its duration bar, title and start time; a click opens it.
class HomeDayBlock : public QAbstractButton {
public:
    HomeDayBlock(HomeDay::Block block, platform::Date now, QWidget* parent);

    const HomeDay::Block& block() const { return block_; }
    double barOpacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HomeDay::Block block_;
    platform::Date now_;
};

// The home page's calendar day: the hour ruler, the line solid up to now and dashed after, the orange
// now mark with its time, and a block per meeting in lanes. Its height follows the last width it was
// laid out at (600 until then); everything inside uses the width it has.
class HomeDayStrip : public QWidget {
public:
    HomeDayStrip(HomeDay day, AppState& state, platform::Date now, QWidget* parent = nullptr);

    const std::vector<HomeDayBlock*>& blocks() const { return blocks_; }
    double storedWidth() const { return storedWidth_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOutBlocks();

    HomeDay day_;
    AppState& state_;
    platform::Date now_;
    double storedWidth_;
    std::vector<HomeDayBlock*> blocks_;
};

} // namespace tamsel::app
