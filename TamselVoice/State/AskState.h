/*
 * Holds exactly one of five cases for the ask card: a running search, one of three outcomes taken
 * from AskOutcome, or idle. The named factories wrap their arguments in a case, which the
 * constructor moves into the variant. No member changes the case afterwards, so a new state is a
 * new or assigned AskState.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Core/Cloud/Ask/AskCitation.h"
#include "Core/Cloud/Ask/AskOutcome.h"

namespace tamsel::app {

// The state of the ask card.
class AskState {
public:
    // The question is being answered; the search round under way.
    struct Searching {
        std::int64_t round = 0;
        friend bool operator==(const Searching&, const Searching&) = default;
    };
    // How a question ended: the ask runner's own outcomes.
    using Answer = AskOutcome::Answer;
    using NotFound = AskOutcome::NotFound;
    using Failed = AskOutcome::Failed;
    struct Idle {
        friend bool operator==(const Idle&, const Idle&) = default;
    };
    using Value = std::variant<Searching, Answer, NotFound, Failed, Idle>;

    static AskState searching(std::int64_t round) { return AskState(Searching{round}); }
    static AskState answer(std::string text, std::vector<AskCitation> citations) {
        return AskState(Answer{std::move(text), std::move(citations)});
    }
    static AskState notFound(std::optional<std::string> text, std::vector<std::string> queries) {
        return AskState(NotFound{std::move(text), std::move(queries)});
    }
    static AskState failed(std::string text) { return AskState(Failed{std::move(text)}); }
    static AskState idle() { return AskState(Idle{}); }

    // Not explicit, so an Answer, NotFound or Failed from the ask runner converts straight to an
    // AskState. Being a declared constructor, it also leaves the class without a default one: an
    // owner has to name its starting state.
    template <typename Case>
    requires std::is_constructible_v<Value, Case> AskState(Case value) : value_(std::move(value)) {}

    const Value& value() const { return value_; }
    bool isIdle() const { return std::holds_alternative<Idle>(value_); }

    friend bool operator==(const AskState&, const AskState&) = default;

private:
    Value value_;
};

} // namespace tamsel::app
