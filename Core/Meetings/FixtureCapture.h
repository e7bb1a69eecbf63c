#pragma once

#include "Audio/Capture/AudioEvent.h"
#include "Audio/Files/FixtureSource.h"
#include "Platform/Concurrency/Task.h"

#include <filesystem>
#include <memory>
#include <mutex>

namespace tamsel {

// An audio file played as one channel's capture stream, for runs that replace live input by files.
// Each chunk is handed on before the file may go on, so an unpaced file never overruns a consumer that
// writes every chunk to disk: the stream the consumer reads keeps everything.
class FixtureCapture {
public:
    explicit FixtureCapture(std::filesystem::path url);
    // Stops a playback that still runs.
    ~FixtureCapture();
    FixtureCapture(const FixtureCapture&) = delete;
    FixtureCapture& operator=(const FixtureCapture&) = delete;

    // Starts the playback. The stream ends normally at the end of the file or on stop(), with the
    // file's error when it cannot be read. Throws when the file cannot be opened; plays once.
    AudioEventStream start();
    // Ends the playback; returns once it has ended. Any thread.
    void stop();

private:
    FixtureSource source_;
    std::mutex mutex_;
    std::shared_ptr<platform::Task> relay_;
};

} // namespace tamsel
