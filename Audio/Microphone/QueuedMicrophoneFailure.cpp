/*
 * Turns microphone failures into messages, packs them into 64-bit words and unpacks them again,
 * and sorts out which ones merit another attempt. The realtime side writes only the word; decode
 * later rebuilds the full error, message included, from the code and status inside it.
 */
#include "Audio/Microphone/QueuedMicrophoneFailure.h"

#include <fmt/format.h>

#include <string>

namespace tamsel {
namespace {

using Kind = QueuedMicrophoneFailure::Kind;
using Operation = QueuedMicrophoneFailure::Operation;

std::string describe(Kind kind, std::optional<Operation> operation, std::int32_t status) {
    switch (kind) {
    case Kind::native:
        // Reading the operation is valid because native() is what creates this kind, and it always
        // supplies one.
        return fmt::format("Microphone {} failed ({}).", QueuedMicrophoneFailure::name(*operation), status);
    case Kind::invalidTiming:
        return "Microphone audio arrived without a valid native timestamp.";
    case Kind::invalidBuffer:
        return "Microphone audio arrived in an invalid buffer.";
    case Kind::invalidDrainFormat:
        return "Microphone audio did not match the required 16 kHz mono Float32 format.";
    case Kind::reusedRun:
        return "A microphone capture generation cannot be started twice.";
    case Kind::busy:
        return "The microphone still has an active capture generation.";
    case Kind::invalidUID:
        return "The microphone did not bind to the requested input device.";
    case Kind::nativeTailLost:
        return "The microphone could not finish its final audio buffers before stopping.";
    }
    return {};
}

} // namespace

QueuedMicrophoneFailure::QueuedMicrophoneFailure(Kind kind, std::optional<Operation> operation,
                                                 std::int32_t status)
    : platform::Error(describe(kind, operation, status)), kind_(kind), operation_(operation),
      status_(status) {}

QueuedMicrophoneFailure QueuedMicrophoneFailure::native(Operation operation, std::int32_t status) {
    return QueuedMicrophoneFailure(Kind::native, operation, status);
}

std::string_view QueuedMicrophoneFailure::name(Operation operation) {
    switch (operation) {
    case Operation::create:
        return "create";
    case Operation::bindDevice:
        return "bindDevice";
    case Operation::readFormat:
        return "readFormat";
    case Operation::allocateBuffer:
        return "allocateBuffer";
    case Operation::enqueueBuffer:
        return "enqueueBuffer";
    case Operation::start:
        return "start";
    case Operation::stop:
        return "stop";
    case Operation::dispose:
        return "dispose";
    }
    return "unknown";
}

std::uint64_t QueuedMicrophoneFailure::word() const {
    return kind_ == Kind::native ? word(*operation_, status_) : word(kind_);
}

// For example, start failing with -5 is stored as 0x00000006FFFFFFFB: the high half gives 6, and
// the low half cast back to signed gives -5.
std::optional<QueuedMicrophoneFailure> QueuedMicrophoneFailure::decode(std::uint64_t value) {
    const auto code = static_cast<std::uint32_t>(value >> 32);
    const auto status = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    // The bounds mirror the Operation values 1 to 8, so a new operation must widen them or its
    // words decode to nothing.
    if (code >= 1 && code <= 8) {
        return native(static_cast<Operation>(code), status);
    }
    // A new kind must be added here as well. Kind::native is left out because its plain word is 0,
    // which would make an empty word decode as a failure.
    for (const Kind kind : {Kind::invalidTiming, Kind::invalidBuffer, Kind::invalidDrainFormat,
                            Kind::reusedRun, Kind::busy, Kind::invalidUID, Kind::nativeTailLost}) {
        if (word(kind) >> 32 == code) {
            return QueuedMicrophoneFailure(kind);
        }
    }
    return std::nullopt;
}

bool QueuedMicrophoneFailure::isRecoverable() const {
    if (kind_ == Kind::invalidUID) {
        return true;
    }
    if (kind_ != Kind::native) {
        return false;
    }
    // Failures of allocateBuffer, stop and dispose fall to the default and are final.
    switch (*operation_) {
    case Operation::create:
    case Operation::bindDevice:
    case Operation::readFormat:
    case Operation::enqueueBuffer:
    case Operation::start:
        return true;
    default:
        return false;
    }
}

} // namespace tamsel
