#pragma once

#include <type_traits>
#include <utility>
#include <variant>

#include "TamselVoice/State/SidebarSection.h"

namespace tamsel::app {

// Where the open detail page was entered from, for its way back. It has no equality: every assignment
// of the field that holds it counts as a change.
class WindowOrigin {
public:
    struct Section {
        SidebarSection section;
    };
    struct Search {};
    using Value = std::variant<Section, Search>;

    static WindowOrigin section(SidebarSection section) { return WindowOrigin(Section{section}); }
    static WindowOrigin search() { return WindowOrigin(Search{}); }

    template <typename Case>
    requires std::is_constructible_v<Value, Case> WindowOrigin(Case value) : value_(std::move(value)) {}

    const Value& value() const { return value_; }
    const Section* sectionCase() const { return std::get_if<Section>(&value_); }
    bool isSearch() const { return std::holds_alternative<Search>(value_); }

private:
    Value value_;
};

} // namespace tamsel::app
