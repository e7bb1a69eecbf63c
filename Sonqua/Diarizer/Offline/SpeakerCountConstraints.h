#pragma once

#include <optional>

namespace sonqua {

// Bounds on the number of speakers that fit the embeddings at hand.
struct SpeakerCountConstraints {
    // The exact count, when the bounds meet.
    std::optional<int> numSpeakers;
    // At least 1.
    int minSpeakers = 1;
    // At least minSpeakers.
    int maxSpeakers = 1;

    // An exact count stands for both bounds; missing bounds are 1 and the embedding count; both are then
    // brought into [1, numEmbeddings], and a minimum above the maximum is lowered to it, with a warning.
    static SpeakerCountConstraints resolve(int numEmbeddings, std::optional<int> numSpeakers,
                                           std::optional<int> minSpeakers, std::optional<int> maxSpeakers);

    friend bool operator==(const SpeakerCountConstraints&, const SpeakerCountConstraints&) = default;
};

} // namespace sonqua
