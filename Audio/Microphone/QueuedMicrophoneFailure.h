#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "Platform/Foundation/Error.h"

namespace tamsel {

// Why a capture on the microphone's stream input failed.
// A run keeps its first failure as one 64-bit word (code in the high half, status in the low half),
// so the realtime callback can record one without allocating.
class QueuedMicrophoneFailure : public platform::Error {
public:
    enum class Kind {
        native,
        invalidTiming,
        invalidBuffer,
        invalidDrainFormat,
        reusedRun,
        busy,
        invalidUID,
        nativeTailLost
    };
    // The stream step that failed, with its code in the failure word.
    enum class Operation : std::uint32_t {
        create = 1,
        bindDevice = 2,
        readFormat = 3,
        allocateBuffer = 4,
        enqueueBuffer = 5,
        start = 6,
        stop = 7,
        dispose = 8,
    };

    static QueuedMicrophoneFailure native(Operation operation, std::int32_t status);
    static QueuedMicrophoneFailure invalidTiming() { return QueuedMicrophoneFailure(Kind::invalidTiming); }
    static QueuedMicrophoneFailure invalidBuffer() { return QueuedMicrophoneFailure(Kind::invalidBuffer); }
    static QueuedMicrophoneFailure invalidDrainFormat() {
        return QueuedMicrophoneFailure(Kind::invalidDrainFormat);
    }
    static QueuedMicrophoneFailure reusedRun() { return QueuedMicrophoneFailure(Kind::reusedRun); }
    static QueuedMicrophoneFailure busy() { return QueuedMicrophoneFailure(Kind::busy); }
    static QueuedMicrophoneFailure invalidUID() { return QueuedMicrophoneFailure(Kind::invalidUID); }
    static QueuedMicrophoneFailure nativeTailLost() { return QueuedMicrophoneFailure(Kind::nativeTailLost); }

    // The failure word of a kind without operation (0 for `native`, which needs one).
    static constexpr std::uint64_t word(Kind kind) {
        switch (kind) {
        case Kind::native:
            return 0;
        case Kind::invalidTiming:
            return std::uint64_t{100} << 32;
        case Kind::invalidBuffer:
            return std::uint64_t{101} << 32;
        case Kind::invalidDrainFormat:
            return std::uint64_t{102} << 32;
        case Kind::reusedRun:
            return std::uint64_t{103} << 32;
        case Kind::busy:
            return std::uint64_t{104} << 32;
        case Kind::invalidUID:
            return std::uint64_t{105} << 32;
        case Kind::nativeTailLost:
            return std::uint64_t{106} << 32;
        }
        return 0;
    }
    static constexpr std::uint64_t word(Operation operation, std::int32_t status) {
        return (std::uint64_t{static_cast<std::uint32_t>(operation)} << 32) |
               static_cast<std::uint32_t>(status);
    }
    // The failure a word holds; nullopt for 0 and for codes nobody writes.
    static std::optional<QueuedMicrophoneFailure> decode(std::uint64_t word);

    Kind kind() const { return kind_; }
    std::optional<Operation> operation() const { return operation_; }
    std::int32_t status() const { return status_; }
    std::uint64_t word() const;

    // A failure of getting at the input itself, which another attempt (or another device) may not
    // have: stream creation, binding, format, buffer hand-back or start failures, and a wrong device.
    // Every other failure ends the capture.
    bool isRecoverable() const;

    static std::string_view name(Operation operation);

    bool operator==(const QueuedMicrophoneFailure& other) const {
        return kind_ == other.kind_ && operation_ == other.operation_ && status_ == other.status_;
    }

private:
    explicit QueuedMicrophoneFailure(Kind kind, std::optional<Operation> operation = std::nullopt,
                                     std::int32_t status = 0);

    Kind kind_;
    std::optional<Operation> operation_;
    std::int32_t status_;
};

} // namespace tamsel
