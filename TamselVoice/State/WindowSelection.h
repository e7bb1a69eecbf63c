/*
 * Holds one of three cases, each just an id, and compares the case before the id, so a meeting and
 * a dictation with the same UUID stay different. Selections are built by the named functions or
 * from a case, and read through the case pointers or by visiting the value.
 */
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "Platform/Foundation/UUID.h"

namespace tamsel::app {

// What the main window's detail area shows: a recorded meeting, a dictation or a calendar event.
class WindowSelection {
public:
    struct Meeting {
        platform::UUID id;
        friend bool operator==(const Meeting&, const Meeting&) = default;
    };
    struct Dictation {
        platform::UUID id;
        friend bool operator==(const Dictation&, const Dictation&) = default;
    };
    // By the calendar's event id.
    struct Event {
        std::string id;
        friend bool operator==(const Event&, const Event&) = default;
    };
    using Value = std::variant<Meeting, Dictation, Event>;

    static WindowSelection meeting(platform::UUID id) { return WindowSelection(Meeting{id}); }
    static WindowSelection dictation(platform::UUID id) { return WindowSelection(Dictation{id}); }
    static WindowSelection event(std::string id) { return WindowSelection(Event{std::move(id)}); }

    // Not explicit, so a case can be passed where a selection is expected.
    template <typename Case>
    requires std::is_constructible_v<Value, Case> WindowSelection(Case value) : value_(std::move(value)) {}

    const Value& value() const { return value_; }
    // Null when another case is held; otherwise the pointer reaches into this selection and must
    // not outlive it.
    const Meeting* meetingCase() const { return std::get_if<Meeting>(&value_); }
    const Dictation* dictationCase() const { return std::get_if<Dictation>(&value_); }
    const Event* eventCase() const { return std::get_if<Event>(&value_); }
    bool isMeeting(const platform::UUID& id) const { return meetingCase() && meetingCase()->id == id; }

    friend bool operator==(const WindowSelection&, const WindowSelection&) = default;

private:
    Value value_;
};

} // namespace tamsel::app

// The case number first, then the payload.
template <> struct std::hash<tamsel::app::WindowSelection> {
    // Equal selections hash alike. Where the hash of an index is the index itself, one UUID hashed
    // as a dictation comes out 31 above the same UUID as a meeting.
    std::size_t operator()(const tamsel::app::WindowSelection& selection) const noexcept {
        const std::size_t payload = std::visit(
            [](const auto& item) { return std::hash<std::remove_cvref_t<decltype(item.id)>>{}(item.id); },
            selection.value());
        return std::hash<std::size_t>{}(selection.value().index()) * 31 + payload;
    }
};
