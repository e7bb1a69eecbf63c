#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel {

// One meeting's notes as the user typed them and the state of the notes the cloud
// service writes from them. Every save raises `revision`; an enhancement remembers the
// revision it was written from, and counts as current only while the two agree.
struct MeetingNotes {
    // What a failed enhancement means, classified from its stored reason text.
    class EnhancementFailure {
    public:
        // Any other failure; the stored reason is shown unchanged.
        struct Service {
            std::string message;
            friend bool operator==(const Service&, const Service&) = default;
        };
        // The notes changed while the enhancement was written.
        struct OutlineChanged {
            friend bool operator==(const OutlineChanged&, const OutlineChanged&) = default;
        };
        struct TooLong {
            friend bool operator==(const TooLong&, const TooLong&) = default;
        };
        using Value = std::variant<Service, OutlineChanged, TooLong>;

        template <typename Case>
        requires std::is_constructible_v<Value, Case> EnhancementFailure(Case value)
            : value_(std::move(value)) {}

        // Exact, case-sensitive: the short codes the store writes and the user-facing
        // messages for the same two reasons; any other text is a service failure.
        static EnhancementFailure fromReason(std::string_view reason);

        const Value& value() const { return value_; }

        friend bool operator==(const EnhancementFailure&, const EnhancementFailure&) = default;

    private:
        Value value_;
    };

    // State of the enhanced notes.
    class Enhancement {
    public:
        struct Pending {
            platform::Date requestedAt;
            std::int64_t notesRevision = 0;
            friend bool operator==(const Pending&, const Pending&) = default;
        };
        struct Done {
            std::string markdown;
            platform::Date at;
            std::int64_t notesRevision = 0;
            friend bool operator==(const Done&, const Done&) = default;
        };
        struct Failed {
            std::string reason;
            friend bool operator==(const Failed&, const Failed&) = default;
        };
        // Never requested.
        struct None {
            friend bool operator==(const None&, const None&) = default;
        };
        using Value = std::variant<Pending, Done, Failed, None>;

        Enhancement() : value_(None{}) {}
        template <typename Case>
        requires std::is_constructible_v<Value, Case> Enhancement(Case value) : value_(std::move(value)) {}

        const Value& value() const { return value_; }
        const Pending* pending() const { return std::get_if<Pending>(&value_); }
        const Done* done() const { return std::get_if<Done>(&value_); }
        const Failed* failed() const { return std::get_if<Failed>(&value_); }
        bool isNone() const { return std::holds_alternative<None>(value_); }

        // The classified reason of a failed enhancement; absent in every other state.
        std::optional<EnhancementFailure> failure() const;

        friend bool operator==(const Enhancement&, const Enhancement&) = default;

    private:
        Value value_;
    };

    platform::UUID meetingID;
    std::string userNotes;
    // 0 for a row created only to carry an enhancement, 1 after the first save, +1 per save.
    std::int64_t revision = 0;
    Enhancement enhancement;
    // Markdown of an earlier finished enhancement, still shown while the current one is
    // not finished.
    std::optional<std::string> previousMarkdown;

    // The enhanced notes when they were written from the notes as they are now.
    std::optional<std::string> currentMarkdown() const;
    // The enhanced notes whatever their revision, else the earlier ones.
    std::optional<std::string> readableMarkdown() const;

    friend bool operator==(const MeetingNotes&, const MeetingNotes&) = default;
};

} // namespace tamsel
