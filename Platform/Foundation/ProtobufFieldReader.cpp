/*
 * Steps through one protocol-buffer message field by field, with rest_ as the only cursor: the
 * private helpers cut what they consume off its front. next() reads the key, then lets varint() or
 * take() fetch the value its wire type calls for. Payloads are views into the caller's bytes, so
 * the message must outlive the fields read from it.
 */
#include "Platform/Foundation/ProtobufFieldReader.h"

namespace platform {

ProtobufFieldReader::Result ProtobufFieldReader::varint(std::uint64_t& value) {
    value = 0;
    // Seven bits per byte, lowest group first: AC 02 gives 0x2C + (2 << 7) = 300.
    for (int index = 0; index < 10; ++index) {
        if (rest_.empty()) {
            return Result::truncated;
        }
        const auto byte = static_cast<std::uint8_t>(rest_.front());
        rest_.remove_prefix(1);
        // Nine bytes carry 63 bits, so only one bit of the tenth still fits; a continuation flag
        // here would mean a longer number.
        if (index == 9) {
            if ((byte & 0x80) != 0) {
                return Result::invalid;
            }
            value |= static_cast<std::uint64_t>(byte & 0x01) << 63;
            return Result::field;
        }
        value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * index);
        if ((byte & 0x80) == 0) {
            return Result::field;
        }
    }
    return Result::field;
}

// A length beyond the message's end (2^63 and more included) is refused before anything is taken.
ProtobufFieldReader::Result ProtobufFieldReader::take(std::uint64_t length, std::string_view& taken) {
    // Comparing in 64 bits before the casts keeps a huge length from being shortened into a
    // plausible one.
    if (length > rest_.size()) {
        return Result::truncated;
    }
    taken = rest_.substr(0, static_cast<std::size_t>(length));
    rest_.remove_prefix(static_cast<std::size_t>(length));
    return Result::field;
}

ProtobufFieldReader::Result ProtobufFieldReader::next(ProtobufField& field) {
    const char* start = rest_.data();
    std::uint64_t key = 0;
    if (const Result read = varint(key); read != Result::field) {
        return read;
    }
    // Key 0x12 splits into field number 2 and wire type 2, length-delimited.
    field.number = key >> 3;
    field.payload = {};
    field.value = 0;
    Result read = Result::field;
    switch (key & 7) {
    case 0:
        field.type = ProtobufWireType::varint;
        read = varint(field.value);
        break;
    case 1:
        field.type = ProtobufWireType::fixed64;
        read = take(8, field.payload);
        break;
    case 2: {
        field.type = ProtobufWireType::lengthDelimited;
        std::uint64_t length = 0;
        read = varint(length);
        if (read == Result::field) {
            read = take(length, field.payload);
        }
        break;
    }
    case 5:
        field.type = ProtobufWireType::fixed32;
        read = take(4, field.payload);
        break;
    default:
        return Result::invalid;
    }
    // start was noted before the key was read, so the span covers key, length prefix and value.
    if (read == Result::field) {
        field.whole = std::string_view(start, static_cast<std::size_t>(rest_.data() - start));
    }
    return read;
}

} // namespace platform
