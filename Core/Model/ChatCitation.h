#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/UUID.h"

namespace tamsel {

// One resolved citation marker of a chat answer. Identified by its marker.
struct ChatCitation {
    class Source {
    public:
        enum class Case {
            // A turn of this meeting's transcript.
            transcript,
            // This meeting's own notes.
            notes,
            // This meeting's enhanced notes.
            enhanced,
            // One of the record's cited passages.
            passage,
        };
        using enum Case;

        constexpr Source(Case value) : value_(value) {}

        static std::optional<Source> fromRawValue(std::string_view rawValue);

        constexpr Case value() const { return value_; }
        std::string_view rawValue() const;

        friend constexpr bool operator==(Source, Source) = default;

    private:
        Case value_;
    };

    // The text between the brackets: "notes", "enhanced", a time label, or "P" and a number.
    std::string marker;
    Source source = Source::transcript;
    platform::UUID meetingID;
    std::string title;
    // Absent for notes and enhanced notes.
    std::optional<std::int64_t> startMs;

    const std::string& id() const { return marker; }
    // What a view shows for the citation.
    std::string label() const;

    friend bool operator==(const ChatCitation&, const ChatCitation&) = default;
};

void to_json(nlohmann::ordered_json& json, ChatCitation::Source source);
void from_json(const nlohmann::json& json, ChatCitation::Source& source);
// "startMs" is left out when absent and may be missing when read.
void to_json(nlohmann::ordered_json& json, const ChatCitation& citation);
void from_json(const nlohmann::json& json, ChatCitation& citation);

} // namespace tamsel

template <> struct std::hash<tamsel::ChatCitation::Source> {
    std::size_t operator()(tamsel::ChatCitation::Source source) const noexcept {
        return std::hash<tamsel::ChatCitation::Source::Case>{}(source.value());
    }
};
