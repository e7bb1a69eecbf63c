#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "Audio/Files/FixtureSource.h"
#include "Core/Dictation/Controller/DictationMicrophone.h"

namespace tamsel {

// A microphone that plays an audio file for dictation, as the meeting recorder plays its fixture
// files: each session plays the file from its start, in real time. There is no session to join.
class FixtureDictationMicrophone final : public DictationMicrophone {
public:
    explicit FixtureDictationMicrophone(std::filesystem::path url);

    Microphone::State state() override;
    // Throws MicrophoneStartError::alreadyRunning while a session plays, and what the file's
    // opening throws.
    Microphone::SessionStart startSession(bool voiceProcessing) override;
    AudioEventStream attach() override;
    void stop(const platform::UUID& sessionID) override;
    void prepare() override {}

private:
    std::filesystem::path url_;
    std::mutex mutex_;
    std::shared_ptr<FixtureSource> source_;
    std::optional<platform::UUID> session_;
};

} // namespace tamsel
