#pragma once

#include <memory>
#include <stop_token>
#include <unordered_map>
#include <vector>

#include "Core/Model/MeetingRow.h"
#include "Core/Store/Store.h"
#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Foundation/UUID.h"
#include "TamselVoice/State/SpeechSpan.h"
#include "TamselVoice/State/Tracked.h"

namespace tamsel::app {

// Builds the home page's speech spans of a day's meetings, one meeting at a time off the main queue, and
// keeps each meeting's spans for the next build. It writes the fields it is given, which its owner keeps
// for the views; it belongs to the main queue, as they do.
class HomeSpeechBuilder {
public:
    using SpeechCache = std::unordered_map<platform::UUID, std::vector<SpeechSpan>>;

    // `homeSpeech` and `cache` are owned by the caller and outlive the builder.
    HomeSpeechBuilder(Tracked<std::vector<SpeechSpan>>& homeSpeech, SpeechCache& cache,
                      platform::MainQueue& queue, platform::Executor& executor);
    HomeSpeechBuilder(const HomeSpeechBuilder&) = delete;
    HomeSpeechBuilder& operator=(const HomeSpeechBuilder&) = delete;

    // After the current main-queue work, builds the spans of `rows` read from `store` and shows them,
    // unless `stop` is requested first. A meeting that cannot be read is skipped and not cached.
    void start(std::vector<MeetingRow> rows, std::shared_ptr<Store> store, std::stop_token stop);

private:
    struct Run;
    // Builds from `run`'s next row on.
    void continueRun(std::shared_ptr<Run> run);

    Tracked<std::vector<SpeechSpan>>& homeSpeech_;
    SpeechCache& cache_;
    platform::MainQueue& queue_;
    platform::Executor& executor_;
    // Expires with this builder, so awaits that come back later find it gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
