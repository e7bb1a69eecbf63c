#pragma once

#include "Platform/Foundation/Error.h"

namespace tamsel {

// Broken rules of the store's transcription-progress writes (StoreDurabilityError): its own file, so that
// the writes' helpers below the store name it without including the store.
class StoreDurabilityError : public platform::Error {
public:
    enum class Case {
        // A start frame below 0 or an end frame below the start.
        invalidFrameRange,
        // Segments outside the meeting, channel and frame window being committed.
        invalidSegments,
        // The stored progress is not where the commit starts, or the meeting is gone.
        progressMismatch,
        // A negative frame count, or a meeting not in a state or position to take it.
        invalidSavedFrames,
    };
    using enum Case;

    explicit StoreDurabilityError(Case value);
    Case value() const { return value_; }

private:
    Case value_;
};

} // namespace tamsel
