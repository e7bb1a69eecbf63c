/*
 * Simulates one recording stream: the code's side connects, starts and stops it, while the test
 * pushes audio and notices through the handlers and scripts errors. Audio flows only while the
 * stream is both running and armed; start() sets both flags, and a handler that wants no more
 * clears only the second. delivery_ is held around handler calls and mutex_ guards the state;
 * where both are needed, delivery_ comes first. A handler must not call stop(), disconnect() or
 * setHandlers() on its own thread, as they wait for delivery_.
 */
#include "Platform/Testing/FakeRecordStream.h"

#include <fmt/format.h>

#include "Platform/Audio/AudioDeviceError.h"
#include "Platform/Foundation/HostClock.h"

namespace platform {

FakeRecordStream::FakeRecordStream(RecordStream::Options options) : options_(std::move(options)) {}

void FakeRecordStream::fail(int code) const {
    // Zero means success. Callers hold mutex_, which is released as the exception unwinds, so
    // state they set before this call stays set.
    if (code != 0) {
        throw AudioDeviceError(code, fmt::format("Fake sound server error {}.", code));
    }
}

std::string FakeRecordStream::connectedSource() const {
    std::lock_guard lock(mutex_);
    return source_;
}

std::size_t FakeRecordStream::maximumBufferBytes() const {
    std::lock_guard lock(mutex_);
    return maximumBytes_;
}

bool FakeRecordStream::isConnected() const {
    std::lock_guard lock(mutex_);
    return connected_;
}

bool FakeRecordStream::isRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

bool FakeRecordStream::isDisconnected() const {
    std::lock_guard lock(mutex_);
    return disconnected_;
}

int FakeRecordStream::startCount() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

std::vector<bool> FakeRecordStream::stops() const {
    std::lock_guard lock(mutex_);
    return stops_;
}

bool FakeRecordStream::deliver(std::span<const float> samples) {
    std::uint64_t hostTime = 0;
    {
        std::lock_guard lock(mutex_);
        hostTime = nextHostTime_.value_or(HostClock::absoluteNanoseconds());
        // With 2 channels at 48000 Hz, 960 samples are 480 frames, which moves the next host time
        // on by 10,000,000 ns. The lower bound of 1 avoids division by zero. The time advances
        // even if deliverBytes() then delivers nothing.
        const std::uint64_t frames = samples.size() / std::max<std::uint32_t>(1, options_.channels);
        nextHostTime_ =
            hostTime + frames * 1'000'000'000ULL / std::max<std::uint32_t>(1, options_.sampleRate);
    }
    return deliverBytes(samples.data(), samples.size_bytes(), hostTime);
}

bool FakeRecordStream::deliverBytes(const void* data, std::size_t bytes, std::uint64_t hostTime) {
    std::lock_guard delivery(delivery_);
    RecordStream::DataHandler handler;
    {
        std::lock_guard lock(mutex_);
        if (!running_ || !armed_ || !data_) {
            return false;
        }
        handler = data_;
    }
    const bool more = handler(data, bytes, hostTime);
    if (!more) {
        std::lock_guard lock(mutex_);
        // Later deliveries return false until start() arms the stream again, though it still
        // reports running.
        armed_ = false;
    }
    return more;
}

void FakeRecordStream::notify(RecordStream::Notice notice) {
    std::lock_guard delivery(delivery_);
    RecordStream::NoticeHandler handler;
    {
        std::lock_guard lock(mutex_);
        // Unlike audio, notices need no running stream; they get through until disconnect().
        if (disconnected_ || !notice_) {
            return;
        }
        handler = notice_;
    }
    handler(notice);
}

void FakeRecordStream::setScript(Script script) {
    std::lock_guard lock(mutex_);
    script_ = std::move(script);
}

void FakeRecordStream::setHandlers(RecordStream::DataHandler data, RecordStream::NoticeHandler notice) {
    // Waits for a handler in progress, so the old handlers are no longer running when this
    // returns.
    std::lock_guard delivery(delivery_);
    std::lock_guard lock(mutex_);
    data_ = std::move(data);
    notice_ = std::move(notice);
}

void FakeRecordStream::connect(const std::string& sourceName, std::size_t maximumBufferBytes, Script script) {
    std::lock_guard lock(mutex_);
    // Stored before the check so that its own connectError applies; a failed connect leaves the
    // source and connected_ unchanged.
    script_ = std::move(script);
    fail(script_.connectError);
    source_ = sourceName;
    maximumBytes_ = maximumBufferBytes;
    connected_ = true;
}

std::string FakeRecordStream::sourceName() const {
    std::lock_guard lock(mutex_);
    fail(script_.sourceNameError);
    return script_.reportedSource.value_or(source_);
}

RecordStream::Format FakeRecordStream::format() const {
    std::lock_guard lock(mutex_);
    fail(script_.formatError);
    return script_.reportedFormat.value_or(
        RecordStream::Format{options_.sampleRate, options_.channels, true});
}

void FakeRecordStream::start(std::function<void()> hold) {
    if (hold) {
        // Called before the lock is taken, so a hold that blocks does not stop other threads from
        // using the stream.
        hold();
    }
    std::lock_guard lock(mutex_);
    // Counted before the scripted error, so failed starts count too.
    ++starts_;
    fail(script_.startError);
    running_ = true;
    armed_ = true;
}

void FakeRecordStream::stop(bool immediate) {
    std::lock_guard delivery(delivery_);
    std::lock_guard lock(mutex_);
    stops_.push_back(immediate);
    // Recorded and disarmed before the scripted error, so even a failing stop ends deliveries,
    // while running_ keeps its value.
    armed_ = false;
    fail(script_.stopError);
    // With keepsRunning, stop(false) leaves running_ true and stop(true) makes it false; neither
    // lets audio through, as armed_ is already false.
    running_ = !immediate && script_.keepsRunning;
}

bool FakeRecordStream::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void FakeRecordStream::disconnect() {
    std::lock_guard delivery(delivery_);
    std::lock_guard lock(mutex_);
    if (disconnected_) {
        return;
    }
    // Set before the scripted error, so a failing disconnect still takes effect and a second call
    // returns without throwing.
    disconnected_ = true;
    running_ = false;
    armed_ = false;
    fail(script_.disconnectError);
}

} // namespace platform
