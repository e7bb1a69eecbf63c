#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.h"

namespace sonqua {

class Speaker;

// A snapshot of a speaker with a numeric identity, for other threads and for the user interface.
struct SendableSpeaker {
    SendableSpeaker(std::int64_t number, std::string speakerName, float seconds, std::vector<float> embedding,
                    platform::Date created, platform::Date updated);
    // The speaker's id read as a decimal integer ("7", "+7", "-7"); any other id gives a non-negative
    // number hashed from its text, which may differ from one run to the next.
    explicit SendableSpeaker(const Speaker& speaker);

    // The name, or "Speaker #" and the id when the name is empty.
    std::string label() const;

    // Snapshots are the same when both the id and the name are.
    friend bool operator==(const SendableSpeaker& a, const SendableSpeaker& b) {
        return a.id == b.id && a.name == b.name;
    }

    std::int64_t id;
    std::string name;
    float duration;
    std::vector<float> mainEmbedding;
    platform::Date createdAt;
    platform::Date updatedAt;
};

} // namespace sonqua

template <> struct std::hash<sonqua::SendableSpeaker> {
    std::size_t operator()(const sonqua::SendableSpeaker& speaker) const noexcept {
        return std::hash<std::int64_t>()(speaker.id);
    }
};
