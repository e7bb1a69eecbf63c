#pragma once

// Small helpers of the meeting coordinator's files; included by them only.

#include <exception>
#include <string>
#include <string_view>

#include "Platform/Foundation/ErrorDescription.h"
#include "TamselVoice/State/Meetings/MeetingCoordinator.h"

namespace tamsel::app {

// The user default that tells whether the last recording started with system audio.
inline constexpr std::string_view systemAudioCapturedKey = "systemAudioCaptured";

// An error's description, as the user sees it.
inline std::string describeError(const std::exception_ptr& error) {
    return platform::errorDescription(error, "An unknown error occurred.");
}

inline void finishFailable(const MeetingCoordinator::Failable& completion, const std::exception_ptr& error) {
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
