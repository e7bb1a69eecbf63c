#include "TamselVoice/Views/Indicator/Pill.h"

#include "Platform/Concurrency/MainQueue.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/Views/Indicator/PillContent.h"
#include "TamselVoice/Views/Indicator/PillPanel.h"

namespace tamsel::app {

Pill::Pill(AppState& state, std::function<bool()> notchChosen, std::function<void()> stopMeeting,
           std::function<void()> recordOffer, std::function<void()> dismissOffer,
           std::function<void()> turnOnCallAudio, std::function<void(HandsFreeAction)> pressHandsFree,
           std::function<void()> undoCancel)
    : Pill(state, std::move(notchChosen), std::move(stopMeeting), std::move(recordOffer),
           std::move(dismissOffer), std::move(turnOnCallAudio), std::move(pressHandsFree),
           std::move(undoCancel), std::make_unique<QtIndicatorDesktop>(), platform::MainQueue::shared(),
           platform::ContinuousClock::shared()) {}

Pill::Pill(AppState& state, std::function<bool()> notchChosen, std::function<void()> stopMeeting,
           std::function<void()> recordOffer, std::function<void()> dismissOffer,
           std::function<void()> turnOnCallAudio, std::function<void(HandsFreeAction)> pressHandsFree,
           std::function<void()> undoCancel, std::unique_ptr<IndicatorDesktop> desktop,
           platform::MainQueue& queue, std::shared_ptr<platform::Clock> continuousClock)
    : desktop_(std::move(desktop)) {
    controller_ = std::make_unique<PillController>(state, std::move(notchChosen), *desktop_, queue,
                                                   std::move(continuousClock));
    PillController* controller = controller_.get();
    PillActions actions{std::move(stopMeeting),
                        std::move(recordOffer),
                        std::move(dismissOffer),
                        std::move(turnOnCallAudio),
                        std::move(pressHandsFree),
                        std::move(undoCancel),
                        [&state] { state.reopenNotepad(); },
                        [controller] { controller->requestFit(); }};
    if (auto* window = dynamic_cast<QtIndicatorWindow*>(controller_->window())) {
        window->setContent(new PillContent(*controller_, std::move(actions)));
    }
    controller_->start();
}

Pill::~Pill() = default;

PillContent* Pill::content() const {
    auto* window = dynamic_cast<QtIndicatorWindow*>(controller_->window());
    return window != nullptr ? window->content() : nullptr;
}

} // namespace tamsel::app
