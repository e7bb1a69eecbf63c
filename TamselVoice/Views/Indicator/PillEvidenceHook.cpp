/*
 * Builds the hook that collects indicator evidence for a problem report. The returned function
 * hands its stored sources and the caller's completion to gatherIndicatorEvidence on each call.
 */
#include "TamselVoice/Views/Indicator/PillEvidenceHook.h"

#include "TamselVoice/Views/Indicator/Pill.h"

namespace tamsel::app {

ProblemReport::IndicatorHook makeIndicatorEvidenceHook(AppState& state, std::weak_ptr<Pill> pill,
                                                       std::function<ProducerEvidence()> producer,
                                                       platform::Executor& executor,
                                                       platform::MainQueue& queue,
                                                       std::shared_ptr<platform::Clock> continuousClock,
                                                       std::function<platform::Date()> wallNow) {
    // `state`, `executor` and `queue` are held by reference, so all three must outlive the hook.
    // The other captures are owned by it and are copied onwards rather than moved, because the
    // hook can be called more than once.
    return [&state, pill = std::move(pill), producer = std::move(producer), &executor, &queue,
            continuousClock = std::move(continuousClock),
            wallNow = std::move(wallNow)](std::function<void(IndicatorEvidence)> completion) {
        gatherIndicatorEvidence(
            state,
            [pill]() -> std::optional<PillSnapshot> {
                // The pill is locked only while its snapshot is taken, so a stored hook does not
                // keep it alive.
                if (std::shared_ptr<Pill> live = pill.lock()) {
                    return live->indicatorSnapshot();
                }
                return std::nullopt;
            },
            producer, executor, queue, continuousClock, wallNow, std::move(completion));
    };
}

} // namespace tamsel::app
