#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "Platform/Foundation/UUID.h"

namespace tamsel::app {

// The key of unsaved notes: a recorded meeting's notes, or notes typed for a calendar event before a
// meeting exists for it.
class NotesTarget {
public:
    struct Meeting {
        platform::UUID id;
        friend bool operator==(const Meeting&, const Meeting&) = default;
    };
    struct Event {
        std::string id;
        friend bool operator==(const Event&, const Event&) = default;
    };
    using Value = std::variant<Meeting, Event>;

    static NotesTarget meeting(platform::UUID id) { return NotesTarget(Meeting{id}); }
    static NotesTarget event(std::string id) { return NotesTarget(Event{std::move(id)}); }

    template <typename Case>
    requires std::is_constructible_v<Value, Case> NotesTarget(Case value) : value_(std::move(value)) {}

    const Value& value() const { return value_; }

    friend bool operator==(const NotesTarget&, const NotesTarget&) = default;

private:
    Value value_;
};

} // namespace tamsel::app

// The case number first, then the payload.
template <> struct std::hash<tamsel::app::NotesTarget> {
    std::size_t operator()(const tamsel::app::NotesTarget& target) const noexcept {
        const std::size_t payload = std::visit(
            [](const auto& item) { return std::hash<std::remove_cvref_t<decltype(item.id)>>{}(item.id); },
            target.value());
        return std::hash<std::size_t>{}(target.value().index()) * 31 + payload;
    }
};
