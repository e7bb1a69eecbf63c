#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Core/Cloud/Ask/AskCitation.h"

namespace tamsel {

// How a question over all meetings ended.
class AskOutcome {
public:
    struct Answer {
        // With its citation markers tidied.
        std::string text;
        std::vector<AskCitation> citations;
        friend bool operator==(const Answer&, const Answer&) = default;
    };
    // The searches found nothing.
    struct NotFound {
        // The runner never fills it.
        std::optional<std::string> text;
        // Each query tried, once, first occurrence first.
        std::vector<std::string> queries;
        friend bool operator==(const NotFound&, const NotFound&) = default;
    };
    struct Failed {
        // The message for the user.
        std::string text;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    using Value = std::variant<Answer, NotFound, Failed>;

    template <typename Case>
    requires std::is_constructible_v<Value, Case> AskOutcome(Case value) : value_(std::move(value)) {}

    const Value& value() const { return value_; }
    const Answer* answer() const { return std::get_if<Answer>(&value_); }
    const NotFound* notFound() const { return std::get_if<NotFound>(&value_); }
    const Failed* failed() const { return std::get_if<Failed>(&value_); }

    friend bool operator==(const AskOutcome&, const AskOutcome&) = default;

private:
    Value value_;
};

} // namespace tamsel
