#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "TamselVoice/State/MainWindow/WindowActions.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app {
class PageColumn;
} // namespace tamsel::app

namespace tamsel::app::testing {

// A page column alone in an offscreen window over a test state, with every window action it calls
// recorded by name.
class DetailPagesTest : public AppStateTest {
protected:
    DetailPagesTest();
    ~DetailPagesTest() override;

    // Runs posted Qt events, main-queue jobs and store steps until none is left.
    void pump();
    // Selects the meeting and waits until its page shows.
    void open(const Meeting& meeting);
    // Stores segments of one word per line, `spacingMs` apart, on one channel.
    void say(const Meeting& meeting, Segment::Channel channel, const std::vector<std::string>& lines,
             std::int64_t firstMs, std::int64_t spacingMs);
    // `count` turns "Turn 0", "Turn 1"..., `spacingMs` apart from `firstMs`, the two sides taking turns
    // (the others first), so no two of them merge.
    void sayTurns(const Meeting& meeting, int count, std::int64_t firstMs, std::int64_t spacingMs,
                  const std::string& text = "Turn ");
    QWidget* page() const;
    // Saves what the page draws as <name>.png in $TAMSEL_SNAPSHOTS, when it is set, for looking at it.
    void snapshot(const std::string& name);

    std::vector<std::string> calls_;
    WindowActions actions_;
    std::vector<WindowSelection> deletions_;
    std::unique_ptr<QWidget> window_;
    PageColumn* column_ = nullptr;
};

} // namespace tamsel::app::testing
