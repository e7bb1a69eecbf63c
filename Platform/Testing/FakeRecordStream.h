#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Platform/Audio/RecordStream.h"

namespace platform {

// The test's side of one recording stream made by FakeAudioDevices: what the code did with it, audio
// and notices to push through its handlers, and failures to script. The code under test holds a
// RecordStream that forwards here.
class FakeRecordStream {
public:
    // How the stream answers; FakeAudioDevices picks one by source name when the stream connects.
    struct Script {
        int connectError = 0; // each non-zero code makes that operation throw AudioDeviceError
        int startError = 0;
        int stopError = 0;
        int disconnectError = 0;
        int sourceNameError = 0;
        int formatError = 0;
        std::optional<std::string> reportedSource;          // sourceName() answers this instead
        std::optional<RecordStream::Format> reportedFormat; // format() answers this instead
        bool keepsRunning = false;                          // still reports running after a graceful stop
    };

    explicit FakeRecordStream(RecordStream::Options options);

    const RecordStream::Options& options() const { return options_; }
    std::string connectedSource() const;
    std::size_t maximumBufferBytes() const;
    bool isConnected() const;
    bool isRunning() const;
    bool isDisconnected() const;
    int startCount() const;
    std::vector<bool> stops() const; // the `immediate` flag of every stop, in order

    // Hands `samples` (whole frames) to the data handler while the stream runs and deliveries are armed;
    // the host time continues from the previous delivery (the first one starts at the host clock's now).
    // Returns whether the handler took them and wants more; false when nothing was delivered.
    bool deliver(std::span<const float> samples);
    // The same with raw bytes and a host time of the test's choosing.
    bool deliverBytes(const void* data, std::size_t bytes, std::uint64_t hostTime);
    void notify(RecordStream::Notice notice);
    // Replaces the script the stream got when it connected.
    void setScript(Script script);

    // The code's side (forwarded by the stream handle).
    void setHandlers(RecordStream::DataHandler data, RecordStream::NoticeHandler notice);
    void connect(const std::string& sourceName, std::size_t maximumBufferBytes, Script script);
    std::string sourceName() const;
    RecordStream::Format format() const;
    void start(std::function<void()> hold);
    void stop(bool immediate);
    bool running() const;
    void disconnect();

private:
    void fail(int code) const;

    const RecordStream::Options options_;
    mutable std::mutex mutex_;
    // Held while a handler runs, so a stop or disconnect returns only after it has finished.
    mutable std::mutex delivery_;
    RecordStream::DataHandler data_;
    RecordStream::NoticeHandler notice_;
    Script script_;
    std::string source_;
    std::size_t maximumBytes_ = 0;
    bool connected_ = false;
    bool running_ = false;
    bool armed_ = false;
    bool disconnected_ = false;
    int starts_ = 0;
    std::vector<bool> stops_;
    std::optional<std::uint64_t> nextHostTime_;
};

} // namespace platform
