/*
 * Copies a speaker's fields into a self-contained value and turns its text id into a number. Ids
 * that are not numeric are hashed instead.
 */
#include "Sonqua/Diarizer/Speakers/SendableSpeaker.h"

#include <limits>
#include <utility>

#include "Sonqua/Diarizer/Speakers/Internal/NumericSpeakerId.h"
#include "Sonqua/Diarizer/Speakers/Speaker.h"

namespace sonqua {
namespace {

// Different ids can share a number: "7" and "+7" both give 7, and a hashed id may meet a numeric
// one.
std::int64_t snapshotId(const std::string& id) {
    if (const auto number = internal::numericSpeakerId(id)) {
        return *number;
    }
    // Masking keeps every hash non-negative, where an absolute value would overflow at the minimum.
    return static_cast<std::int64_t>(std::hash<std::string>()(id) &
                                     static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max()));
}

} // namespace

SendableSpeaker::SendableSpeaker(std::int64_t number, std::string speakerName, float seconds,
                                 std::vector<float> embedding, platform::Date created, platform::Date updated)
    : id(number), name(std::move(speakerName)), duration(seconds), mainEmbedding(std::move(embedding)),
      createdAt(created), updatedAt(updated) {}

// The vectors and strings are copied, so later changes to the speaker do not reach the snapshot.
SendableSpeaker::SendableSpeaker(const Speaker& speaker)
    : SendableSpeaker(snapshotId(speaker.id()), speaker.name, speaker.duration, speaker.currentEmbedding,
                      speaker.createdAt, speaker.updatedAt) {}

std::string SendableSpeaker::label() const {
    return name.empty() ? "Speaker #" + std::to_string(id) : name;
}

} // namespace sonqua
