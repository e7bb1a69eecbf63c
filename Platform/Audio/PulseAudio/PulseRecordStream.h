#pragma once

#include <memory>

#include "Platform/Audio/PulseAudio/PulseLoop.h"
#include "Platform/Audio/RecordStream.h"

namespace platform {

// A PulseAudio record stream. It connects corked, with the server adjusting the source's latency to the
// requested buffer size, and cuts what the server hands over into deliveries of at most that size, each
// stamped with the host time its first frame was captured at (from the stream's timing information).
class PulseRecordStream final : public RecordStream {
public:
    PulseRecordStream(std::shared_ptr<PulseLoop> loop, const Options& options);
    ~PulseRecordStream() override;

    void setHandlers(DataHandler data, NoticeHandler notice) override;
    void connect(const std::string& sourceName, std::size_t maximumBufferBytes) override;
    std::string sourceName() const override;
    Format format() const override;
    void start() override;
    void stop(bool immediate) override;
    bool isRunning() const override;
    void disconnect() override;

private:
    static void stateChanged(pa_stream* stream, void* userdata);
    static void readable(pa_stream* stream, std::size_t bytes, void* userdata);
    static void moved(pa_stream* stream, void* userdata);
    static void suspended(pa_stream* stream, void* userdata);

    // With the loop's lock held.
    pa_stream* connected() const;
    void cork(bool corked);
    void deliver(const void* data, std::size_t bytes);
    // Unhooks and disconnects the stream; the disconnection's result (negative on failure).
    int release();

    std::shared_ptr<PulseLoop> loop_;
    pa_stream* stream_ = nullptr;
    std::uint32_t sampleRate_ = 0;
    std::size_t frameBytes_ = 4;
    // Guarded by the loop's lock.
    DataHandler data_;
    NoticeHandler notice_;
    std::size_t maximumBytes_ = 0;
    bool armed_ = false;             // deliveries go to the data handler
    bool running_ = false;           // started and not stopped
    bool failed_ = false;            // the failure notice went out
    std::uint64_t nextHostTime_ = 0; // where the next delivery's time continues; 0 after a start or hole
};

} // namespace platform
