#include "TamselVoice/Views/Indicator/Pill.h"

#include "Platform/Concurrency/MainQueue.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/Views/Indicator/PillContent.h"
#include "TamselVoice/Views/Indicator/PillPanel.h"
#include "TamselVoice/Views/Settings/SettingsWindow.h"

namespace tamsel::app {

Pill::Pill(AppState& state, SettingsWindow& settings, PillActions actions,
           std::shared_ptr<platform::Clock> clock)
    : Pill(
          state,
          [&settings] {
              return settings.recordingIndicator.get() == SettingsWindow::RecordingIndicator::notch;
          },
          std::move(actions), std::move(clock)) {}

Pill::Pill(AppState& state, std::function<bool()> notchChosen, PillActions actions,
           std::shared_ptr<platform::Clock> clock)
    : Pill(state, std::move(notchChosen), std::move(actions), std::make_unique<QtIndicatorDesktop>(),
           platform::MainQueue::shared(), std::move(clock)) {}

Pill::Pill(AppState& state, std::function<bool()> notchChosen, PillActions actions,
           std::unique_ptr<IndicatorDesktop> desktop, platform::MainQueue& queue,
           std::shared_ptr<platform::Clock> clock)
    : actions_(std::move(actions)), desktop_(std::move(desktop)) {
    controller_ =
        std::make_unique<PillController>(state, std::move(notchChosen), *desktop_, queue, std::move(clock));
    PillController* controller = controller_.get();
    if (!actions_.reopenNotepad) {
        actions_.reopenNotepad = [&state] { state.reopenNotepad(); };
    }
    actions_.fit = [controller] { controller->requestFit(); };
    if (auto* window = dynamic_cast<QtIndicatorWindow*>(controller_->window())) {
        window->setContent(new PillContent(*controller_, actions_));
    }
    controller_->start();
}

Pill::~Pill() = default;

PillContent* Pill::content() const {
    auto* window = dynamic_cast<QtIndicatorWindow*>(controller_->window());
    return window != nullptr ? window->content() : nullptr;
}

} // namespace tamsel::app
