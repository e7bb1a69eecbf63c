#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// The wire types of protocol-buffer fields that a reader can step over; groups (3, 4) and the undefined
// types 6 and 7 are not among them.
enum class ProtobufWireType : std::uint32_t { varint = 0, fixed64 = 1, lengthDelimited = 2, fixed32 = 5 };

// One field of a message as it lies in the bytes.
struct ProtobufField {
    std::uint64_t number = 0;
    ProtobufWireType type = ProtobufWireType::varint;
    // The whole field, key included, for copying it as it stands.
    std::string_view whole;
    // The value's bytes: a length-delimited field's payload, a fixed field's 4 or 8 bytes.
    std::string_view payload;
    // A varint field's value.
    std::uint64_t value = 0;
};

// Reads the fields of one message from untrusted bytes: every varint, length and fixed-size value is
// checked against what is left of the message before it is used, so no read goes past its end.
class ProtobufFieldReader {
public:
    enum class Result {
        field,
        // A key, varint, length or value runs past the message's end.
        truncated,
        // A varint longer than 64 bits, or a wire type that cannot be stepped over.
        invalid,
    };

    explicit ProtobufFieldReader(std::string_view message) : rest_(message) {}

    bool done() const { return rest_.empty(); }
    // The next field; anything but `field` leaves `field` unspecified and the reader where it failed.
    Result next(ProtobufField& field);

private:
    // Little-endian base 128, at most ten bytes; the tenth gives bit 63 alone.
    Result varint(std::uint64_t& value);
    Result take(std::uint64_t length, std::string_view& taken);

    std::string_view rest_;
};

} // namespace platform
