#pragma once

#include <functional>
#include <memory>

#include "Platform/Concurrency/Clock.h"
#include "Platform/Foundation/Date.h"
#include "TamselVoice/State/ProblemReport.h"

namespace platform {
class Executor;
class MainQueue;
} // namespace platform

namespace tamsel::app {

class AppState;
class Pill;

// The problem report's indicator hook as the app shell installs it: each call gathers one evidence
// record from the UI state, the indicator's snapshot while `pill` still exists, and the dictation
// controller's marks and subscriber count (`producer`, a blocking call run on `executor`). `state` must
// outlive the hook.
ProblemReport::IndicatorHook makeIndicatorEvidenceHook(AppState& state, std::weak_ptr<Pill> pill,
                                                       std::function<ProducerEvidence()> producer,
                                                       platform::Executor& executor,
                                                       platform::MainQueue& queue,
                                                       std::shared_ptr<platform::Clock> continuousClock,
                                                       std::function<platform::Date()> wallNow);

} // namespace tamsel::app
