#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Model/Meeting.h"
#include "Core/Model/Segment.h"
#include "Core/Model/SpeakerTurn.h"
#include "Core/Store/DatabaseQueue.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel {

// The store's transcription bookkeeping: capture gaps, saved and processed frames,
// committed segments, speaker turns and the move to ready. Each step must continue
// exactly from the stored state, so a crash at any moment leaves a state from which
// transcription resumes. Every operation runs as one read or write on the queue and
// throws StoreDurabilityError for a broken rule, before anything is written; the
// contracts are those of the matching Store operations.
class TranscriptionProgress final {
public:
    explicit TranscriptionProgress(DatabaseQueue& dbQueue) : dbQueue_(dbQueue) {}

    void captureGaps(const platform::UUID& meetingID, Segment::Channel channel, std::int64_t fromFrame,
                     std::int64_t throughFrame, std::string_view reason) const;
    std::vector<Meeting::CaptureGap> gaps(const platform::UUID& meetingID, Segment::Channel channel,
                                          std::int64_t fromFrame, std::int64_t throughFrame) const;
    void setCaptureError(std::string_view error, const platform::UUID& meetingID) const;
    void setSavedFrames(const platform::UUID& meetingID, std::int64_t you, std::int64_t others,
                        const platform::Date& endedAt, const std::optional<std::string>& error,
                        const std::optional<std::string>& captureError) const;
    void setTranscriptionError(const std::optional<std::string>& error, const platform::UUID& meetingID,
                               const std::optional<platform::Date>& interruptedAt) const;
    std::optional<Meeting> pendingTranscription(const std::optional<platform::UUID>& after) const;
    void retryTranscription(const platform::UUID& meetingID) const;
    void commitSegments(const std::vector<Segment>& segments, const platform::UUID& meetingID,
                        Segment::Channel channel, std::int64_t fromFrame, std::int64_t throughFrame) const;
    void commitSegments(const std::vector<Segment>& segments, Segment::Channel channel,
                        std::int64_t throughMs) const;
    void replaceSpeakerTurns(const std::vector<SpeakerTurn>& turns, const platform::UUID& meetingID) const;
    bool finishTranscription(const platform::UUID& meetingID) const;
    std::vector<Meeting> meetingsLackingSpeakerTurns() const;

private:
    DatabaseQueue& dbQueue_;
};

} // namespace tamsel
