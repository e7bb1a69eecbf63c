#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "Audio/Capture/CaptureDrain.h"
#include "Audio/Microphone/QueuedMicrophone.h"
#include "Audio/Microphone/RouteMonitor.h"
#include "Platform/Concurrency/AsyncStream.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel {

class MicrophoneEngineStream;

// One capture of a microphone session, on either back end: what produces the samples, the drain they
// go through and what the watchdog and the fan-out read of it. Copies share the producer.
struct MicrophoneCapture {
    using Admission = platform::AsyncStream<bool>;

    struct CallbackProgress {
        std::atomic<std::uint64_t> count{0};
    };

    platform::UUID id;
    std::shared_ptr<MicrophoneEngineStream> engine; // engine captures only
    std::shared_ptr<QueuedMicrophoneRun> queued;    // stream-input captures only
    std::shared_ptr<CaptureDrain> drain;
    std::shared_ptr<CallbackProgress> progress; // counted by the engine tap only
    std::optional<RouteMonitor::Device> input;
    std::shared_ptr<Admission> admission; // stream-input captures: the fan-out's gate
    std::optional<Admission::Continuation> admit;
};

} // namespace tamsel
