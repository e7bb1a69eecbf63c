/*
 * Draws three tab segments on a glass capsule and keeps them in step with the app state's page
 * tab. A click only hands its tab to the state; the marking is done by follow(), which reads the
 * tab under observation, so changes made elsewhere show too. Each change queues another follow(),
 * which reads the tab and observes it again.
 */
#include "TamselVoice/Views/Blocks/PageTabs.h"

#include <vector>

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>

#include "TamselVoice/State/AppState.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Theme/Shapes.h"
#include "TamselVoice/Views/Design/Glass.h"

namespace tamsel::app {
namespace {

// One static list, so the reference stays valid and the icon's size and its painting use the same
// bars.
const std::vector<double>& transcriptBarHeights() {
    static const std::vector<double> heights{4, 8, 12, 7, 4};
    return heights;
}

} // namespace

PageTabs::PageTabs(AppState& state, bool live, QWidget* parent)
    : QWidget(parent), state_(state), live_(live) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(2);
    notes_ = tab(PageTab::notes, "Notes", "text.alignleft");
    enhanced_ = tab(PageTab::enhanced, "Enhanced", "sparkles");
    transcript_ = tab(PageTab::transcript, "Transcript", QString());
    // This tab has no symbol name; its bars are painted here. The colour handed in is ignored and
    // barsColor() is asked at each paint, so the bars follow the chosen tab and the appearance.
    transcript_->setIcon(BarsGlyph::size(transcriptBarHeights()),
                         [this](QPainter& painter, const QRectF& box, const QColor&) {
                             BarsGlyph::paint(painter, box, transcriptBarHeights(), barsColor());
                         });
    for (GlassSegment* segment : {notes_, enhanced_, transcript_}) {
        layout->addWidget(segment, 0, Qt::AlignVCenter);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    // Comes last, since follow() marks the segments and all three must exist by then.
    follow();
}

GlassSegment* PageTabs::tab(PageTab tab, const QString& title, const QString& symbol) {
    auto* segment = new GlassSegment(false, title, false, symbol, this);
    // A click is the control's only input: no focus, so no key works it.
    segment->setFocusPolicy(Qt::NoFocus);
    QObject::connect(segment, &QAbstractButton::clicked, this, [this, tab] { state_.applyPageTab(tab); });
    return segment;
}

GlassSegment* PageTabs::segment(PageTab tab) const {
    switch (tab.value()) {
    case PageTab::notes:
        return notes_;
    case PageTab::enhanced:
        return enhanced_;
    case PageTab::transcript:
        break;
    }
    return transcript_;
}

// Live bars are orange whether or not the tab is chosen; otherwise they are t1 when chosen and t2
// when not.
QColor PageTabs::barsColor() const {
    Appearance appearance = ThemeEnvironment::appearance(this);
    if (live_) {
        return Palette::orange.resolve(appearance);
    }
    return (transcript_->chosen() ? Palette::t1 : Palette::t2).resolve(appearance);
}

void PageTabs::follow() {
    PageTab chosen =
        withObservationTracking([this] { return state_.pageTab.get(); },
                                [guard = QPointer<PageTabs>(this)] {
                                    // Told inside the change: look again once it is done.
                                    if (guard) {
                                        // The queued call runs from the event loop. If the tabs
                                        // are destroyed before then, Qt drops it, so the inner
                                        // call needs no check of its own.
                                        QMetaObject::invokeMethod(
                                            guard.data(), [guard] { guard->follow(); }, Qt::QueuedConnection);
                                    }
                                });
    for (PageTab each : {PageTab::notes, PageTab::enhanced, PageTab::transcript}) {
        // Every segment is told, so the tab chosen before is cleared in the same pass.
        segment(each)->setChosen(each == chosen);
    }
}

void PageTabs::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintGlass(painter, capsulePath(QRectF(rect())), ThemeEnvironment::appearance(this));
}

} // namespace tamsel::app
