#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Core/Model/Word.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel {

// One stored stretch of a meeting transcript, heard on one channel. Once stored, its
// text and words never change (the store refuses such updates).
struct Segment {
    // Which side of the call. The raw value is also the stored form and, followed by
    // "_", the prefix of the per-channel columns of the meeting table.
    class Channel {
    public:
        enum class Case { you, others };
        using enum Case;

        constexpr Channel(Case value) : value_(value) {}

        // Exact raw values only: "You" is no channel.
        static std::optional<Channel> fromRawValue(std::string_view rawValue);

        constexpr Case value() const { return value_; }
        std::string_view rawValue() const;

        friend constexpr bool operator==(Channel, Channel) = default;

    private:
        Case value_;
    };

    platform::UUID id;
    platform::UUID meetingID;
    Channel channel = Channel::you;
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    std::string text;
    std::vector<Word> words;

    friend bool operator==(const Segment&, const Segment&) = default;
};

void to_json(nlohmann::ordered_json& json, Segment::Channel channel);
void from_json(const nlohmann::json& json, Segment::Channel& channel);
void to_json(nlohmann::ordered_json& json, const Segment& segment);
void from_json(const nlohmann::json& json, Segment& segment);

} // namespace tamsel

template <> struct std::hash<tamsel::Segment::Channel> {
    std::size_t operator()(tamsel::Segment::Channel channel) const noexcept {
        return std::hash<tamsel::Segment::Channel::Case>{}(channel.value());
    }
};
