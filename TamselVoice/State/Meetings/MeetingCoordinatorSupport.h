#pragma once

// Small helpers of the meeting coordinator and the types it holds; included by their files only.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Foundation/ErrorDescription.h"
#include "TamselVoice/State/ActiveMeeting.h"
#include "TamselVoice/State/Awaiting.h"

namespace tamsel::app {

// The user default that tells whether the last recording started with system audio.
inline constexpr std::string_view systemAudioCapturedKey = "systemAudioCaptured";

// An error's description, as the user sees it.
inline std::string describeError(const std::exception_ptr& error) {
    return platform::errorDescription(error, "An unknown error occurred.");
}

// Whether the active meeting is still recording, not finishing.
inline bool isRecording(const std::optional<ActiveMeeting>& active) {
    return active && active->state == Meeting::State::recording;
}

// `body` on the main queue later, unless its owner is gone by then.
inline void startTask(platform::MainQueue& queue, std::weak_ptr<void> owner, std::function<void()> body) {
    queue.async([owner = std::move(owner), body = std::move(body)] {
        if (!owner.expired()) {
            body();
        }
    });
}

inline void finishFailable(const std::function<void(std::exception_ptr)>& completion,
                           const std::exception_ptr& error) {
    if (completion) {
        completion(error);
    }
}

inline void finishCompletion(const Completion& completion) {
    if (completion) {
        completion();
    }
}

} // namespace tamsel::app
