#pragma once

#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Log/LogStore.h"
#include "Platform/Testing/LogCapture.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsAudioFrame.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsModelStore.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsVoiceData.h"
#include "tests/Support/LoopbackHubServer.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/ScriptedPocketTtsPack.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua::testing {

// A scripted six-layer english pack on disk and a store of the placement asked for, loaded; log lines of
// every level are captured.
class PocketTtsLoadedPack {
public:
    explicit PocketTtsLoadedPack(tamsel::testing::ScriptedPocketTtsPack::Options options = {},
                                 PocketTtsModelPlacement placement = PocketTtsModelPlacement::gpu)
        : pack_(options) {
        AppLogger::setMirrorsToConsole(false);
        // Voices missing from the pack are asked of a hub on this machine that has none.
        environment_.set("REGISTRY_URL", hub_.baseURL());
        environment_.unset("MODEL_REGISTRY_URL");
        auto configuration = savedLog_;
        configuration.minimumType = platform::LogType::debug;
        configuration.writesFile = false;
        platform::LogStore::shared().setConfiguration(configuration);
        pack_.write(root_.path());
        store_ = std::make_shared<PocketTtsModelStore>(PocketTtsLanguage::english, root_.path(),
                                                       PocketTtsPrecision::fp16, placement,
                                                       PocketTtsComputeUnits{});
        store_->loadIfNeeded();
    }
    ~PocketTtsLoadedPack() {
        platform::LogStore::shared().setConfiguration(savedLog_);
        AppLogger::setMirrorsToConsole(savedMirrors_);
    }

    tamsel::testing::ScriptedPocketTtsPack& pack() { return pack_; }
    const std::shared_ptr<PocketTtsModelStore>& store() const { return store_; }
    const std::filesystem::path& root() const { return root_.path(); }
    std::shared_ptr<const PocketTtsVoiceData> alba() const { return store_->voiceData("alba"); }

    // Messages of one category, in order.
    std::vector<std::string> lines(const std::string& category) const {
        std::vector<std::string> result;
        for (const platform::LogEntry& entry : capture_.entries()) {
            if (entry.category == category) {
                result.push_back(entry.message);
            }
        }
        return result;
    }

private:
    const platform::LogStore::Configuration savedLog_ = platform::LogStore::shared().configuration();
    const bool savedMirrors_ = AppLogger::mirrorsToConsole();
    tamsel::testing::LoopbackHubServer hub_;
    tamsel::testing::ScopedEnvironment environment_;
    tamsel::testing::TemporaryDirectory root_;
    tamsel::testing::ScriptedPocketTtsPack pack_;
    std::shared_ptr<PocketTtsModelStore> store_;
    platform::LogCapture capture_;
};

// A cloned voice of `frames` conditioning frames: its cache ends at frames + 1.
inline PocketTtsVoiceData clonedVoice(int frames) {
    PocketTtsVoiceData voice;
    voice.promptLength = frames;
    voice.audioPrompt.assign(static_cast<std::size_t>(frames) * 1024, 0.5F);
    return voice;
}

// What a stream gave until it ended, and the description of the error it ended with ("" for none).
struct DrainedFrames {
    std::vector<PocketTtsSynthesizer::AudioFrame> frames;
    std::string error;

    std::vector<std::pair<int, int>> chunkAndFrameIndexes() const {
        std::vector<std::pair<int, int>> indexes;
        for (const PocketTtsSynthesizer::AudioFrame& frame : frames) {
            indexes.emplace_back(frame.chunkIndex, frame.frameIndex);
        }
        return indexes;
    }
};

inline DrainedFrames drain(PocketTtsSynthesizer::AudioFrameStream& stream) {
    DrainedFrames drained;
    try {
        while (std::optional<PocketTtsSynthesizer::AudioFrame> frame = stream.next()) {
            drained.frames.push_back(std::move(*frame));
        }
    } catch (const std::exception& error) {
        drained.error = error.what();
    }
    return drained;
}

} // namespace sonqua::testing
