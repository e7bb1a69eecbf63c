#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Core/Cloud/AskSearch.h"

namespace tamsel {

// What one step of an ask or chat exchange with the cloud service gives: searches to run before
// the next round, or the final answer.
class AskReply {
public:
    struct Searches {
        std::vector<AskSearch> searches;
        friend bool operator==(const Searches&, const Searches&) = default;
    };
    struct Answer {
        std::string text;
        friend bool operator==(const Answer&, const Answer&) = default;
    };
    using Value = std::variant<Searches, Answer>;

    template <typename Case>
    requires std::is_constructible_v<Value, Case> AskReply(Case value) : value_(std::move(value)) {}

    const Value& value() const { return value_; }
    const Searches* searches() const { return std::get_if<Searches>(&value_); }
    const Answer* answer() const { return std::get_if<Answer>(&value_); }

    friend bool operator==(const AskReply&, const AskReply&) = default;

private:
    Value value_;
};

} // namespace tamsel
