// One hour of 48 kHz stereo 16-bit WAV converted to 16 kHz mono 32-bit float: by AudioConverter into
// memory, by the disk-backed source factory into its temporary sample file, and by the sox program
// doing the same conversion (first channel, very high quality rate conversion, raw float output); and
// an hour of mono samples already in memory converted by AudioConverter in one call.
// Each reports the seconds of audio converted per second as items_per_second; compare the converter's
// figure with sox's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <unistd.h>
#include <vector>

#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/Audio/AudioSourceFactory.h"
#include "tests/Sonqua/Audio/ConverterFixtures.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;

constexpr int hourSeconds = 3600;
constexpr int rate = 48000;

// The hour-long recording, written once per run into a folder removed at exit.
const fs::path& hourLongRecording() {
    static const struct Recording {
        fs::path folder = fs::temp_directory_path() / fs::path("sonqua-bench-" + std::to_string(::getpid()));
        fs::path file = folder / "hour.wav";
        Recording() {
            fs::create_directories(folder);
            tamsel::testing::writeWav(
                file, rate, 2, std::int64_t{hourSeconds} * rate, [](std::int64_t frame, int channel) {
                    const double t = static_cast<double>(frame) / rate;
                    return static_cast<float>(
                        0.3 * std::sin(2 * std::numbers::pi * (channel == 0 ? 440 : 660) * t) +
                        0.1 * std::sin(2 * std::numbers::pi * 3100 * t));
                });
        }
        ~Recording() {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } recording;
    return recording.file;
}

void BM_AudioConverterOneHour48kHzStereo(benchmark::State& state) {
    const fs::path& file = hourLongRecording();
    const AudioConverter converter;
    std::size_t samples = 0;
    for (auto _ : state)
        samples = converter.resampleAudioFile(file).size();
    state.counters["output_samples"] = static_cast<double>(samples);
    state.SetItemsProcessed(state.iterations() * hourSeconds);
}
BENCHMARK(BM_AudioConverterOneHour48kHzStereo)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

// An hour of 48 kHz mono already in memory (what a recording's buffer holds) converted in one call.
void BM_AudioConverterResampleOneHourInMemory(benchmark::State& state) {
    std::vector<float> hour(static_cast<std::size_t>(hourSeconds) * rate);
    for (std::size_t i = 0; i < hour.size(); ++i) {
        hour[i] =
            static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / rate));
    }
    const AudioConverter converter;
    std::size_t samples = 0;
    for (auto _ : state) {
        samples = converter.resample(hour, rate).size();
    }
    state.counters["output_samples"] = static_cast<double>(samples);
    state.SetItemsProcessed(state.iterations() * hourSeconds);
}
BENCHMARK(BM_AudioConverterResampleOneHourInMemory)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

void BM_DiskBackedSourceOneHour48kHzStereo(benchmark::State& state) {
    const fs::path& file = hourLongRecording();
    const AudioSourceFactory factory;
    std::int64_t samples = 0;
    for (auto _ : state) {
        const auto made = factory.makeDiskBackedSource(file, 16000);
        samples = made.source.sampleCount();
        made.source.cleanup();
    }
    state.counters["output_samples"] = static_cast<double>(samples);
    state.SetItemsProcessed(state.iterations() * hourSeconds);
}
BENCHMARK(BM_DiskBackedSourceOneHour48kHzStereo)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

void BM_SoxOneHour48kHzStereo(benchmark::State& state) {
    const auto sox = tamsel::testing::findProgram("sox");
    if (!sox) {
        state.SkipWithError("sox is not installed");
        return;
    }
    const fs::path& file = hourLongRecording();
    const fs::path output = file.parent_path() / "sox.f32";
    const std::string command = "'" + sox->string() + "' '" + file.string() + "' -t f32 '" + output.string() +
                                "' remix 1 rate -v 16000";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("sox failed");
            return;
        }
    }
    state.counters["output_samples"] = static_cast<double>(fs::file_size(output) / 4);
    state.SetItemsProcessed(state.iterations() * hourSeconds);
}
BENCHMARK(BM_SoxOneHour48kHzStereo)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

} // namespace
} // namespace sonqua
