#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Core/Model/ChatPassage.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel {

// One question or catch-up request about one meeting, stored pending the moment it is
// made and updated once when it is answered or fails. A meeting's thread is its records
// in creation order.
struct MeetingChat {
    class Kind {
    public:
        enum class Case { question, catchUp };
        using enum Case;

        constexpr Kind(Case value) : value_(value) {}

        static std::optional<Kind> fromRawValue(std::string_view rawValue);

        constexpr Case value() const { return value_; }
        std::string_view rawValue() const;

        friend constexpr bool operator==(Kind, Kind) = default;

    private:
        Case value_;
    };

    class State {
    public:
        enum class Case { pending, answered, failed };
        using enum Case;

        constexpr State(Case value) : value_(value) {}

        static std::optional<State> fromRawValue(std::string_view rawValue);

        constexpr Case value() const { return value_; }
        std::string_view rawValue() const;

        friend constexpr bool operator==(State, State) = default;

    private:
        Case value_;
    };

    platform::UUID id;
    platform::UUID meetingID;
    platform::Date createdAt;
    Kind kind = Kind::question;
    std::string question;
    // Catch-up only: the recording position the catch-up reports from.
    std::optional<std::int64_t> sinceMs;
    // End of the latest transcript turn when the request was made; 0 without turns.
    std::int64_t throughMs = 0;
    State state = State::pending;
    std::optional<std::string> answer;
    // In ascending `number` order.
    std::vector<ChatPassage> passages;

    // A new pending request with a fresh id, made now, with no answer and no passages.
    static MeetingChat make(const platform::UUID& meetingID, Kind kind, std::string question,
                            std::optional<std::int64_t> sinceMs, std::int64_t throughMs);

    friend bool operator==(const MeetingChat&, const MeetingChat&) = default;
};

void to_json(nlohmann::ordered_json& json, MeetingChat::Kind kind);
void from_json(const nlohmann::json& json, MeetingChat::Kind& kind);
void to_json(nlohmann::ordered_json& json, MeetingChat::State state);
void from_json(const nlohmann::json& json, MeetingChat::State& state);
// "sinceMs" and "answer" are left out when absent and may be missing when read;
// "createdAt" is the store's time text.
void to_json(nlohmann::ordered_json& json, const MeetingChat& chat);
void from_json(const nlohmann::json& json, MeetingChat& chat);

} // namespace tamsel

template <> struct std::hash<tamsel::MeetingChat::Kind> {
    std::size_t operator()(tamsel::MeetingChat::Kind kind) const noexcept {
        return std::hash<tamsel::MeetingChat::Kind::Case>{}(kind.value());
    }
};

template <> struct std::hash<tamsel::MeetingChat::State> {
    std::size_t operator()(tamsel::MeetingChat::State state) const noexcept {
        return std::hash<tamsel::MeetingChat::State::Case>{}(state.value());
    }
};
