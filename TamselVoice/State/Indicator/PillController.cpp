/*
 * Shows, places, fades and hides the indicator's window as the dictation and meeting state
 * changes. A tracked change queues a refresh on the main queue, which picks the row, then the
 * screen, then the placement, and finally fits the window and orders it in. Appearances and fades
 * each take a new generation number, so a fade that ends late can tell that it has been overtaken.
 * Queued work and handlers hold a weak reference to a shared self pointer and do nothing once the
 * controller is gone.
 */
#include "TamselVoice/State/Indicator/PillController.h"

#include <utility>

#include <fmt/format.h>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Log/Logger.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Indicator/WorkingScreen.h"

namespace tamsel::app {
namespace {

const platform::Logger& pillLogger() {
    static const platform::Logger logger("com.tamselvoice", "indicator");
    return logger;
}

constexpr double kPillMinimumHeight = 36;
constexpr double kPillBottomInset = 12;
// The two hands-free buttons at the notch: 22-point squares 12 either side of the left wing's centre.
constexpr double kPillButtonSide = 22;
constexpr double kPillButtonOffset = 12;

// Centred 12 above the screen's bottom. Where that would cover the window the user must click, the pill
// goes beside that window on the same line (right, then left), else just above it; where none of these
// fits on the screen, it stays centred.
platform::Point bottomOrigin(const platform::Rect& screen, double width, double height,
                             const std::optional<platform::Rect>& keptClear) {
    // On a 1000-point-wide screen at the origin, a 200 x 36 pill is centred at x 400. A kept-clear
    // window spanning x 300 to 700 and y 0 to 400 blocks that, so the place to its right is tried:
    // x 712 to 912 fits, and the origin is {712, 12}.
    const double bottom = screen.minY() + kPillBottomInset;
    const platform::Point centred{screen.x + screen.width / 2 - width / 2, bottom};
    if (!keptClear) {
        return centred;
    }
    const auto fits = [&](platform::Point origin) {
        const platform::Rect pill{origin.x, origin.y, width, height};
        return !pill.intersects(*keptClear) && pill.minX() >= screen.minX() && pill.maxX() <= screen.maxX() &&
               pill.maxY() <= screen.maxY();
    };
    for (const platform::Point origin :
         {centred, platform::Point{keptClear->maxX() + kPillBottomInset, bottom},
          platform::Point{keptClear->minX() - kPillBottomInset - width, bottom},
          platform::Point{centred.x, keptClear->maxY() + kPillBottomInset}}) {
        if (fits(origin)) {
            return origin;
        }
    }
    return centred;
}

// Decides whether the window takes the mouse as a whole when no pointer monitors are in use. Of
// the active dictation states just hands-free listening counts, since the other ones give no
// listening state here.
bool pillDrawsButtons(const PillRow& row) {
    if (row.get<PillRow::MeetingRecording>() != nullptr || row.get<PillRow::Offer>() != nullptr) {
        return true;
    }
    const auto* fallback = row.get<FallbackRow>();
    if (fallback == nullptr) {
        return false;
    }
    if (fallback->get<FallbackRow::DictationCancelled>() != nullptr) {
        return true;
    }
    const auto* active = fallback->get<FallbackRow::DictationActive>();
    const auto* listening = active == nullptr ? nullptr : active->state.get<DictationState::Listening>();
    return listening != nullptr && listening->handsFree;
}

} // namespace

std::string indicatorFrameText(const platform::Rect& frame) {
    // Doubled braces print as single ones, so the text reads like "{{10, 20}, {320, 36}}".
    return fmt::format("{{{{{:g}, {:g}}}, {{{:g}, {:g}}}}}", frame.x, frame.y, frame.width, frame.height);
}

PillController::PillController(AppState& state, std::function<bool()> notchChosen, IndicatorDesktop& desktop,
                               platform::MainQueue& queue, std::shared_ptr<platform::Clock> continuousClock)
    : state_(state), notchChosen_(std::move(notchChosen)), desktop_(desktop), queue_(queue),
      clock_(std::move(continuousClock)), panel_(desktop.makeWindow()),
      self_(std::make_shared<PillController*>(this)) {
    // The handlers may be called at any later time, so they hold a weak reference and lock it
    // before each use.
    std::weak_ptr<PillController*> weak = self_;
    auto refreshIfAlive = [weak] {
        if (auto self = weak.lock()) {
            (*self)->refresh();
        }
    };
    std::vector<IndicatorDesktop::Token> tokens;
    tokens.push_back(desktop_.observeScreenParameters(refreshIfAlive));
    tokens.push_back(desktop_.observeActiveSpace(refreshIfAlive));
    observers.set(std::move(tokens));
}

PillController::~PillController() {
    // Dropped first, so that jobs still queued and handlers called during the teardown below find
    // nothing to lock.
    self_.reset();
    for (IndicatorDesktop::Token token : observers.get()) {
        desktop_.removeObserver(token);
    }
    if (localPointer.get()) {
        desktop_.removePointerMonitor(*localPointer.get());
    }
    if (globalPointer.get()) {
        desktop_.removePointerMonitor(*globalPointer.get());
    }
}

void PillController::start() {
    // Tracking is armed before the first refresh, so a tracked change made during that refresh
    // still leads to another one.
    observe();
    refresh();
}

// Runs the job from the main queue, where the lock is taken when the job's turn comes and not when
// it is queued. A controller destroyed in between makes the job a no-op.
void PillController::later(std::function<void(PillController&)> job) {
    std::weak_ptr<PillController*> weak = self_;
    queue_.async([weak, job = std::move(job)] {
        if (auto self = weak.lock()) {
            job(**self);
        }
    });
}

void PillController::observe() {
    std::weak_ptr<PillController*> weak = self_;
    withObservationTracking(
        [this] {
            (void)PillRow::current(state_);
            (void)state_.dictation.get();
            (void)state_.activeMeeting.get();
            (void)notchChosen_();
        },
        [this, weak] {
            // This check must precede the call below, which goes through the captured this.
            if (weak.expired()) {
                return;
            }
            later([](PillController& self) {
                // Tracking is armed again with each notification, ahead of the refresh, so that
                // the next change is noticed too.
                self.observe();
                self.refresh();
            });
        });
}

void PillController::requestFit() {
    later([](PillController& self) {
        // Checked when the job runs, as the indicator may have been hidden since the request.
        // Without a screen given, fit falls back to the latched one.
        if (self.isShown.get()) {
            self.fit(std::nullopt);
        }
    });
}

void PillController::stampDictation() {
    const std::optional<IndicatorMarks::Mark>& latest = state_.dictationMarks.latest();
    // Refresh runs for many reasons besides a dictation change. Comparing with the mark seen last
    // keeps one state from being recorded again by each of them.
    if (observedDictation_ == latest) {
        return;
    }
    marks_.record(state_.dictation.get(), latest ? latest->sequence : std::nullopt, clock_->now());
    observedDictation_ = latest;
}

// Gives none as well when the latched display is no longer among the screens, which makes
// chooseScreen look for a new one.
std::optional<platform::ScreenInfo> PillController::latchedScreen() {
    if (!displayID.get()) {
        return std::nullopt;
    }
    for (const platform::ScreenInfo& screen : desktop_.screens().screens()) {
        if (screen.displayNumber == displayID.get()) {
            return screen;
        }
    }
    return std::nullopt;
}

PillController::ScreenChoice PillController::chooseScreen(bool listeningStart) {
    std::optional<platform::ScreenInfo> latched = latchedScreen();
    // A visible indicator stays on its display while the user works elsewhere, until listening
    // starts anew or the display disappears.
    if (!listeningStart && isShown.get() && latched) {
        return {latched, "latched"};
    }
    if (auto choice =
            WorkingScreen::current(desktop_.screens(), desktop_.windows(), desktop_.applications())) {
        // A chosen screen without a number leaves the earlier latch as it is.
        if (choice->screen.displayNumber && choice->screen.displayNumber != displayID.get()) {
            displayID.set(choice->screen.displayNumber);
        }
        return {choice->screen, WorkingScreen::sourceWord(choice->source)};
    }
    return {latched, "latched"};
}

IndicatorPlacement PillController::choosePlacement(const PillRow& row,
                                                   const std::optional<platform::ScreenInfo>& screen) {
    IndicatorPlacement chosen = IndicatorPlacement::bottom();
    std::optional<std::string> reason;
    if (notchChosen_()) {
        // Tested before the geometry, so a row that needs the pill reports that reason even on a
        // display without a notch.
        if (!row.supportsNotch(state_.activeMeeting.get())) {
            reason = "rowRequiresPill";
        } else if (std::optional<NotchGeometry> geometry =
                       screen
                           ? NotchGeometry::make(screen->frame, screen->safeTop, screen->auxiliaryTopLeftArea,
                                                 screen->auxiliaryTopRightArea)
                           : std::nullopt) {
            chosen = IndicatorPlacement::notch(*geometry);
        } else {
            reason = "noValidNotch";
        }
    }
    // Written on each call, so an old reason is cleared once the notch is used or no longer
    // chosen.
    fallbackReason.set(reason);
    return chosen;
}

void PillController::refresh() {
    // Comes before the early return below, so the dictation state is recorded even when there is
    // no row to draw.
    stampDictation();
    std::optional<PillRow> row = PillRow::current(state_);
    const DictationState& dictation = state_.dictation.get();
    bool listening = dictation.get<DictationState::Listening>() != nullptr;
    bool listeningStart = listening && !wasListening.get();
    // Updated before a possible hide, so that listening which ends with no row left still counts
    // as ended, and the next listening is a start again.
    wasListening.set(listening);
    if (!row) {
        hide();
        return;
    }

    const ScreenChoice screen = chooseScreen(listeningStart);
    const IndicatorPlacement newPlacement = choosePlacement(*row, screen.screen);

    // Moving between notch and pill, or to a notch of different geometry, counts as a new
    // appearance even while shown: the window goes transparent, is laid out anew and fades in.
    bool appearance = !isShown.get() || !(placement.get() == newPlacement);
    platform::Clock::TimePoint now = clock_->now();
    if (appearance) {
        // The new number also overtakes a fade-out still running: if hide took 2 and this takes 3,
        // the end of fade 2 no longer orders the window out.
        generation.set(generation.get() + 1);
        panel_->setAlpha(0);
        rebuiltThisAppearance_ = false;
        life_.appeared = PillLifecycle::Event{generation.get(), now};
        life_.appearedKind = row->kind();
    } else if (!drawnRow.get() || !(drawnRow.get()->kind() == row->kind())) {
        life_.kindChanged = PillLifecycle::Event{generation.get(), now};
        life_.changedKind = row->kind();
    }
    // These three must be set before the calls below: fit returns at once unless shown and reads
    // the placement, and the pointer gating reads the drawn row.
    drawnRow.set(row);
    placement.set(newPlacement);
    isShown.set(true);
    fit(screen.screen);
    updatePointerGating();
    panel_->orderFrontRegardless();
    // The active workspace is asked about once the window is ordered in, and the fade-in below
    // then runs on the window that is kept.
    bool rebuilt = rebuildPanelIfOffActiveSpace();

    if (appearance) {
        panel_->animateAlpha(1, fadeSeconds, true, [] {});
        logShown(*row, screen.source);
    } else if (rebuilt) {
        // The replacement copies the old window's alpha, which may be partway through a fade. No
        // fade-in follows here, so it is set to full.
        panel_->setAlpha(1);
    }
}

void PillController::logShown(const PillRow& row, std::string_view source) const {
    const std::optional<std::uint32_t>& display = displayID.get();
    pillLogger().notice(
        "indicator shown row={} placement={} display={} via={} fallback={} frame={} "
        "activeSpace={} screens={}",
        platform::log::pub(row.kind().rawValue()),
        platform::log::pub(placement.get().notchGeometry() ? "notch" : "pill"),
        platform::log::pub(display ? std::to_string(*display) : std::string("none")),
        platform::log::pub(source),
        platform::log::pub(fallbackReason.get() ? *fallbackReason.get() : std::string("none")),
        platform::log::pub(indicatorFrameText(panel_->frame())), panel_->onActiveSpace(),
        desktop_.screens().screens().size());
}

void PillController::hide() {
    // Refresh comes here each time there is no row; the guard keeps a running fade from being
    // restarted with a new generation.
    if (!isShown.get()) {
        return;
    }
    isShown.set(false);
    // With the shown flag already cleared, this removes the pointer monitors and lets the mouse
    // through while the pill is still fading.
    updatePointerGating();
    generation.set(generation.get() + 1);
    std::int64_t fading = generation.get();
    life_.fadeStarted = PillLifecycle::Event{fading, clock_->now()};
    std::weak_ptr<PillController*> weak = self_;
    panel_->animateAlpha(0, fadeSeconds, false, [this, weak, fading] {
        if (weak.expired()) {
            return;
        }
        // The generation is compared inside the queued job, so a reappearance between the
        // animation's end and this job is still noticed.
        later([fading](PillController& self) {
            PillLifecycle::Event event{fading, self.clock_->now()};
            if (fading == self.generation.get()) {
                self.life_.fadeEnded = event;
                self.panel_->orderOut();
                // The row and the latch are kept until the fade is over, so an indicator that
                // returns during it still has a display to fall back on.
                self.drawnRow.set(std::nullopt);
                self.displayID.set(std::nullopt);
            } else {
                self.life_.fadeEndedStale = event;
            }
        });
    });
}

void PillController::fit(const std::optional<platform::ScreenInfo>& screen) {
    if (!isShown.get()) {
        return;
    }
    if (const NotchGeometry* geometry = placement.get().notchGeometry()) {
        panel_->setLevel(notchLevel);
        panel_->setHasShadow(false);
        panel_->setFrame(geometry->panelFrame);
    } else {
        panel_->setLevel(bottomLevel);
        panel_->setHasShadow(true);
        if (std::optional<IndicatorWindow::Size> fitting = panel_->fittingSize()) {
            // A fitting height of 28 becomes 36, while 52 stays 52.
            double height = fitting->height <= kPillMinimumHeight ? kPillMinimumHeight : fitting->height;
            panel_->setContentSize({fitting->width, height});
        }
        std::optional<platform::ScreenInfo> target = screen ? screen : latchedScreen();
        if (target) {
            // Read after the content size is set, because the centring needs the resulting width.
            const platform::Rect frame = panel_->frame();
            panel_->setFrameOrigin(
                bottomOrigin(target->frame, frame.width, frame.height, desktop_.windowKeptClear()));
        }
    }
    // The shadow follows the content's shape, which may have changed with the new size.
    panel_->invalidateShadow();
}

bool PillController::handsFreeListeningDrawn() const {
    const std::optional<PillRow>& row = drawnRow.get();
    const auto* fallback = row ? row->get<FallbackRow>() : nullptr;
    const auto* active = fallback ? fallback->get<FallbackRow::DictationActive>() : nullptr;
    const auto* listening = active ? active->state.get<DictationState::Listening>() : nullptr;
    return listening != nullptr && listening->handsFree;
}

// At the notch during hands-free listening the window takes the mouse just over its two buttons,
// so pointer monitors switch it as the pointer moves. In other cases the monitors are removed and
// the window takes or ignores the mouse as a whole.
void PillController::updatePointerGating() {
    if (isShown.get() && handsFreeListeningDrawn() && placement.get().notchGeometry() != nullptr) {
        // Both tokens are set and cleared together, so testing one is enough to avoid adding the
        // monitors twice.
        if (!localPointer.get()) {
            std::weak_ptr<PillController*> weak = self_;
            auto gate = [weak] {
                if (auto self = weak.lock()) {
                    (*self)->gatePointer();
                }
            };
            localPointer.set(desktop_.addLocalPointerMonitor(gate));
            globalPointer.set(desktop_.addGlobalPointerMonitor(gate));
        }
        // The pointer may already rest on a button, and no move would then come to report it.
        gatePointer();
        return;
    }
    if (localPointer.get()) {
        desktop_.removePointerMonitor(*localPointer.get());
    }
    if (globalPointer.get()) {
        desktop_.removePointerMonitor(*globalPointer.get());
    }
    localPointer.set(std::nullopt);
    globalPointer.set(std::nullopt);
    bool takesMouse = isShown.get() && drawnRow.get() && pillDrawsButtons(*drawnRow.get());
    panel_->setIgnoresMouseEvents(!takesMouse);
}

void PillController::gatePointer() {
    const NotchGeometry* geometry = placement.get().notchGeometry();
    if (geometry == nullptr) {
        return;
    }
    // For a wing at {600, 950} of 48 x 32 the centre is {624, 966}; the squares span x 601 to 623
    // and 625 to 647, both y 955 to 977.
    const platform::Rect& wing = geometry->leftWing;
    double midX = wing.x + wing.width / 2;
    double midY = wing.y + wing.height / 2;
    platform::Point pointer = desktop_.screens().mouseLocation();
    platform::Rect cancel{midX - kPillButtonOffset - kPillButtonSide / 2, midY - kPillButtonSide / 2,
                          kPillButtonSide, kPillButtonSide};
    platform::Rect finish{midX + kPillButtonOffset - kPillButtonSide / 2, midY - kPillButtonSide / 2,
                          kPillButtonSide, kPillButtonSide};
    bool overButton = cancel.contains(pointer) || finish.contains(pointer);
    // Runs for each pointer move, so the window is touched just when the answer changes.
    if (panel_->ignoresMouseEvents() != !overButton) {
        panel_->setIgnoresMouseEvents(!overButton);
    }
}

bool PillController::rebuildPanelIfOffActiveSpace() {
    // The flag limits this to one replacement per appearance; refresh clears it. Without it, a
    // replacement that is also off the active workspace would be replaced again at each refresh.
    if (panel_->onActiveSpace() || rebuiltThisAppearance_) {
        return false;
    }
    rebuiltThisAppearance_ = true;
    std::unique_ptr<IndicatorWindow> fresh = desktop_.makeWindow();
    // The settings are copied while the old window is still open. The pointer monitors need no
    // renewal, since their handler reaches the window through panel_ when it runs.
    fresh->takeContent(*panel_);
    fresh->setLevel(panel_->level());
    fresh->setHasShadow(panel_->hasShadow());
    fresh->setIgnoresMouseEvents(panel_->ignoresMouseEvents());
    fresh->setFrame(panel_->frame());
    fresh->setAlpha(panel_->alpha());
    // The member already points to the new window before the old one is closed, so nothing called
    // meanwhile through the controller meets a closed window.
    std::unique_ptr<IndicatorWindow> old = std::exchange(panel_, std::move(fresh));
    old->orderOut();
    old->close();
    panel_->orderFrontRegardless();
    panel_->invalidateShadow();
    pillLogger().notice("indicator panel rebuilt reason=offActiveSpace before={} after={} screens={}", false,
                        panel_->onActiveSpace(), desktop_.screens().screens().size());
    return true;
}

PillSnapshot PillController::indicatorSnapshot() {
    PillSnapshot snapshot;
    snapshot.at = clock_->now();
    snapshot.marks = marks_;
    snapshot.life = life_;
    snapshot.isShown = isShown.get();
    snapshot.generation = generation.get();
    snapshot.wasListening = wasListening.get();
    // Worked out afresh from the state, unlike the drawn kind below, which is what refresh last
    // stored. A difference between the two shows that the drawing has not followed the state.
    if (std::optional<PillRow> live = PillRow::current(state_)) {
        snapshot.liveKind = live->kind();
    }
    if (drawnRow.get()) {
        snapshot.drawnKind = drawnRow.get()->kind();
    }
    snapshot.notch = placement.get().notchGeometry() != nullptr;
    if (fallbackReason.get()) {
        snapshot.fallback = PillSnapshot::Fallback::fromRawValue(*fallbackReason.get());
    }
    snapshot.displayID = displayID.get();
    snapshot.panel = PanelSample::read(*panel_, displayID.get(), desktop_.screens(), desktop_.windows());
    return snapshot;
}

} // namespace tamsel::app
