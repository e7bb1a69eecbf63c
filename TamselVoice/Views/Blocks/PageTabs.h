#pragma once

#include <QWidget>

#include "TamselVoice/State/PageTab.h"

namespace tamsel::app {

class AppState;
class GlassSegment;

// The meeting page's tab control: Notes, Enhanced and Transcript as glass segments 2 apart, 3 inset, on
// a glass capsule. A click applies its tab to the app state (the chosen one changes nothing); the
// control follows the state's tab. The transcript tab's bars are orange while the meeting is live, else
// t1 when chosen and t2 when not.
class PageTabs : public QWidget {
public:
    PageTabs(AppState& state, bool live, QWidget* parent = nullptr);

    GlassSegment* segment(PageTab tab) const;
    // The colour the transcript tab's bars are drawn in now.
    QColor barsColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GlassSegment* tab(PageTab tab, const QString& title, const QString& symbol);
    // Reads the state's tab, marks the chosen segment and tracks the tab for its next change.
    void follow();

    AppState& state_;
    bool live_;
    GlassSegment* notes_;
    GlassSegment* enhanced_;
    GlassSegment* transcript_;
};

} // namespace tamsel::app
