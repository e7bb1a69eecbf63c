// The system environment with both channels replaced by files, played as fast as they are taken:
// a whole meeting from start to processing without live capture.
#include "Core/Meetings/MeetingRecorder.h"
#include "Core/Store/Store.h"
#include "tests/Core/Meetings/RecorderTestSupport.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"

#include <cmath>

#include <gtest/gtest.h>

namespace tamsel::testing {
namespace {

// A 16 kHz file of a quiet tone, `frames` frames long.
void fixtureFile(const std::filesystem::path& file, std::int64_t frames, float frequency) {
    WavWriter writer(file);
    std::vector<float> samples(static_cast<std::size_t>(frames));
    for (std::size_t index = 0; index < samples.size(); ++index) {
        samples[index] =
            0.2f * std::sin(2.0f * 3.14159265f * frequency * static_cast<float>(index) / 16000.0f);
    }
    writer.append(samples);
    writer.finish();
}

TEST(MeetingRecorderFixtureTest, BothChannelsFromFilesGiveAFinishedMeeting) {
    TemporaryDirectory folder;
    fixtureFile(folder.path() / "mic.wav", 48000, 440);
    // Far more chunks than a capture stream buffers: the file waits for each to be taken.
    fixtureFile(folder.path() / "call.wav", 160000, 660);
    ScopedEnvironment environment;
    environment.set("TAMSEL_MIC_FIXTURE", (folder.path() / "mic.wav").string());
    environment.set("TAMSEL_SYSTEM_FIXTURE", (folder.path() / "call.wav").string());
    environment.set("TAMSEL_FIXTURE_RATE", "0");

    const auto store = std::make_shared<Store>(folder.path() / "Support");
    // The recording alone: no transcriber reaches for models.
    Environment system = Environment::system();
    system.makeTranscriber = [](MeetingTranscriber::Context context) -> std::shared_ptr<MeetingTranscriber> {
        return std::make_shared<FakeMeetingTranscriber>(std::move(context));
    };
    MeetingRecorder recorder(nullptr, store, folder.path() / "Support" / "Meetings", nullptr, system);
    LiveLog live(recorder.live());
    const auto id = recorder.start("Fixture call", "");
    // Both files end, so both channels end, and the recording with them.
    ASSERT_TRUE(live.waitFor(LiveUpdate::state(id, Meeting::State::processing)));

    const auto row = store->meetingRecord(id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->state, Meeting::State::processing);
    EXPECT_TRUE(row->endedAt);
    for (const auto* channel : {&row->you, &row->others}) {
        const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(channel->audioURL));
        EXPECT_EQ(channel->savedThroughFrame, (bytes - 44) / 2) << channel->audioURL;
        EXPECT_GE(*channel->savedThroughFrame, 160000);
    }
    EXPECT_EQ(live.only<LiveUpdate::TranscriptionFailed>().size(), 0u);
}

} // namespace
} // namespace tamsel::testing
