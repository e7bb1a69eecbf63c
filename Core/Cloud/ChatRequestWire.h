#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Core/Cloud/AskRoundWire.h"

namespace tamsel {

// The body of one step of a chat exchange about one meeting: its particulars, the notes, the
// transcript, the earlier exchanges, the request itself and the search rounds answered so far.
struct ChatRequestWire {
    struct MeetingWire {
        std::string title;
        // "yyyy-MM-dd".
        std::string date;
        // The meeting is still being recorded.
        bool live = false;
        std::vector<std::string> attendees;

        friend bool operator==(const MeetingWire&, const MeetingWire&) = default;
    };

    struct Turn {
        std::string speaker;
        // The turn's start as "m:ss".
        std::string at;
        std::string text;
        // The turn's end in milliseconds from the start of the recording. Never sent: fitting the body
        // to its limit reads it.
        std::int64_t endMs = 0;

        friend bool operator==(const Turn&, const Turn&) = default;
    };

    struct Exchange {
        std::string question;
        std::string answer;

        friend bool operator==(const Exchange&, const Exchange&) = default;
    };

    struct Request {
        // "question" or "catchUp".
        std::string kind;
        std::optional<std::string> question;
        // A catch-up's starting point as "m:ss".
        std::optional<std::string> since;

        friend bool operator==(const Request&, const Request&) = default;
    };

    // Today as "yyyy-MM-dd".
    std::string now;
    MeetingWire meeting;
    // The user's notes, possibly empty.
    std::string notes;
    std::optional<std::string> enhanced;
    std::vector<Turn> transcript;
    // Oldest first.
    std::vector<Exchange> thread;
    Request request;
    // 1 for the first call of an exchange, then 2, then 3.
    std::int64_t round = 1;
    // Oldest first; empty in round 1.
    std::vector<AskRoundWire> searches;

    friend bool operator==(const ChatRequestWire&, const ChatRequestWire&) = default;
};

// Keys in the order of the fields; absent optionals are left out, never written as null, and a turn's
// end stays out.
void to_json(nlohmann::ordered_json& json, const ChatRequestWire::MeetingWire& meeting);
void to_json(nlohmann::ordered_json& json, const ChatRequestWire::Turn& turn);
void to_json(nlohmann::ordered_json& json, const ChatRequestWire::Exchange& exchange);
void to_json(nlohmann::ordered_json& json, const ChatRequestWire::Request& request);
void to_json(nlohmann::ordered_json& json, const ChatRequestWire& body);

} // namespace tamsel
