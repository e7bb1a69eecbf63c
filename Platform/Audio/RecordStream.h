#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// A recording stream of 32-bit float samples from one source of the sound server. It is made
// disconnected, connects corked (prepared: bound to its source, delivering nothing), and delivers while
// started. Stopping corks it again, so it can be started once more on the same source.
//
// Handlers run on the device layer's own thread, one call at a time, and must not call back into the
// device layer. Every operation may block on the server and throws AudioDeviceError when it fails.
class RecordStream {
public:
    struct Format {
        std::uint32_t sampleRate = 0;
        std::uint32_t channels = 0;
        bool isFloat32 = false; // native-endian 32-bit float samples, interleaved
        bool operator==(const Format&) const = default;
    };

    struct Options {
        std::uint32_t sampleRate = 16000;
        std::uint32_t channels = 1;
        std::string name;              // shown in the server's stream list
        bool echoCancellation = false; // ask the server to route the stream through its echo canceller
    };

    enum class Notice {
        moved,     // the server moved the stream to another source
        suspended, // the source was suspended: no audio until it resumes
        resumed,
        failed, // the server ended the stream; nothing more arrives
    };

    // Whole frames of interleaved samples, at most the connection's buffer size, and the host-clock time
    // (nanoseconds, platform::HostClock) of the first frame, 0 when the server gave no timing. Returns
    // whether to go on: after false nothing more is delivered until the next start().
    using DataHandler = std::function<bool(const void* data, std::size_t bytes, std::uint64_t hostTime)>;
    using NoticeHandler = std::function<void(Notice)>;

    virtual ~RecordStream() = default;

    // Sets both handlers; only before connect().
    virtual void setHandlers(DataHandler data, NoticeHandler notice) = 0;
    // Connects corked to the source named `sourceName` (empty: the server's default source), with
    // deliveries of at most `maximumBufferBytes`.
    virtual void connect(const std::string& sourceName, std::size_t maximumBufferBytes) = 0;
    // The source the stream records from now.
    virtual std::string sourceName() const = 0;
    // The format the samples arrive in.
    virtual Format format() const = 0;
    // Uncorks: audio flows to the data handler.
    virtual void start() = 0;
    // Corks. A graceful stop delivers what the server had already recorded before it returns; an
    // immediate one stops deliveries at once and discards it.
    virtual void stop(bool immediate) = 0;
    // Whether the stream still records (started and not yet stopped).
    virtual bool isRunning() const = 0;
    // Ends the stream; no handler is running or called once it returns. The destructor does the same
    // quietly.
    virtual void disconnect() = 0;
};

} // namespace platform
