#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// A 16-byte identifier. Its text form is upper-case RFC 4122
// ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"); the store keeps the 16 bytes.
class UUID {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // The all-zero identifier.
    UUID() = default;
    explicit UUID(const Bytes& bytes) : bytes_(bytes) {}

    // A random version-4 identifier.
    static UUID random();
    // Parses the 36-character hyphenated form, either case; anything else yields nullopt.
    static std::optional<UUID> fromString(std::string_view text);
    // Exactly 16 bytes, or nullopt.
    static std::optional<UUID> fromBytes(std::span<const std::uint8_t> bytes);

    const Bytes& bytes() const { return bytes_; }
    std::string uuidString() const;

    friend auto operator<=>(const UUID&, const UUID&) = default;

private:
    Bytes bytes_{};
};

} // namespace platform

template <> struct std::hash<platform::UUID> {
    std::size_t operator()(const platform::UUID& uuid) const noexcept;
};
