// Key release to paste for a dictation of about five seconds, on the real recognizer: the dictation
// controller on fakes (shortcut tap, microphone, clipboard, keyboard, focused field; the ControllerRig of
// the controller's tests) with the real speech engine over the real Parakeet TDT v3 int8 models, from the
// shortcut's release to the paste chord being typed; beside the encoder's own time in each dictation's
// pass (on the 15 s window the recognizer pads the utterance to) and, for comparison, on the utterance
// alone. The goal is at most the encoder's time in the pass plus 50 ms: `over_encoder_ms`.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Audio/Capture/AudioEvent.h"
#include "Core/Speech/SpeechEngine.h"
#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/ModelBackendRegistry.h"
#include "Platform/ML/MultiArray.h"
#include "bench/RealAsr/PasteWatch.h"
#include "bench/RealAsr/RealRecognizer.h"
#include "bench/RealAsr/RealSpeech.h"
#include "tests/Core/Dictation/Controller/ControllerTestSupport.h"

namespace tamsel::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

// The encoder's own time on the mel features of `samples`, in milliseconds.
double encoderMilliseconds(const sonqua::AsrManager& manager, const std::vector<float>& samples) {
    auto audio = platform::MultiArray::make({1, samples.size()}, platform::MultiArrayDataType::float32);
    std::copy(samples.begin(), samples.end(), audio->data<float>());
    auto length = platform::MultiArray::make({1}, platform::MultiArrayDataType::int32);
    length->data<std::int32_t>()[0] = static_cast<std::int32_t>(samples.size());
    const platform::DictionaryFeatureProvider mel = manager.preprocessorModel()->prediction(
        platform::DictionaryFeatureProvider({{"audio_signal", audio}, {"audio_length", length}}));
    std::vector<double> times;
    for (int run = 0; run < 6; ++run) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(manager.encoderModel()->prediction(mel));
        times.push_back(Milliseconds(Clock::now() - start).count());
    }
    // The first run pays for the runtime's first allocations.
    times.erase(times.begin());
    return median(std::move(times));
}

// Times the predictions of every encoder loaded while it is installed, through the ONNX back end it
// wraps: the encoder's own time inside each dictation's pass. Timed apart from the dictation, the
// same encoder's time drifts by a third from one minute to the next here, more than the margin read.
class EncoderStopwatch {
public:
    EncoderStopwatch() : onnx_(*platform::ModelBackendRegistry::find(backend)) {
        platform::ModelBackendRegistry::remove(backend);
        platform::ModelBackendRegistry::add(backend, [this](const platform::ModelBackendContext& context) {
            std::unique_ptr<platform::ModelBackend> inner = onnx_(context);
            if (context.bundle.filename() != "Encoder.mlmodelc") {
                return inner;
            }
            return std::unique_ptr<platform::ModelBackend>(std::make_unique<Timed>(std::move(inner), *this));
        });
    }
    ~EncoderStopwatch() {
        platform::ModelBackendRegistry::remove(backend);
        platform::ModelBackendRegistry::add(backend, onnx_);
    }
    EncoderStopwatch(const EncoderStopwatch&) = delete;
    EncoderStopwatch& operator=(const EncoderStopwatch&) = delete;

    // The time of the last prediction, in milliseconds.
    double last() const { return last_.load(); }

private:
    inline static const std::string backend{platform::onnxBackendName};

    class Timed : public platform::ModelBackend {
    public:
        Timed(std::unique_ptr<platform::ModelBackend> inner, EncoderStopwatch& watch)
            : inner_(std::move(inner)), watch_(watch) {}
        platform::DictionaryFeatureProvider predict(const platform::DictionaryFeatureProvider& inputs,
                                                    const platform::ModelState::Buffers* state) override {
            const auto start = Clock::now();
            platform::DictionaryFeatureProvider outputs = inner_->predict(inputs, state);
            watch_.last_.store(Milliseconds(Clock::now() - start).count());
            return outputs;
        }
        bool acceptsOutputBackings() const override { return inner_->acceptsOutputBackings(); }

    private:
        std::unique_ptr<platform::ModelBackend> inner_;
        EncoderStopwatch& watch_;
    };

    platform::ModelBackendFactory onnx_;
    std::atomic<double> last_{0};
};

void BM_KeyReleaseToPasteFiveSeconds(benchmark::State& state) {
    if (const auto why = RealRecognizer::unavailable()) {
        state.SkipWithError(why->c_str());
        return;
    }
    const fs::path folder = *RealRecognizer::folder();
    const std::vector<float> utterance = RealSpeech::utterance(RealSpeech::scratch());
    if (utterance.empty()) {
        state.SkipWithError("espeak-ng made no speech");
        return;
    }
    // The encoder on the utterance alone, unpadded: what the padding to a 15 s window costs.
    const double encoderOnUtterance = encoderMilliseconds(*RealRecognizer::load(folder), utterance);
    const EncoderStopwatch stopwatch;

    testing::ControllerRig rig;
    SpeechEngine::ModelAccess access;
    access.prepareSpeechCache = [folder](const fs::path&, const sonqua::DownloadProgressHandler&,
                                         const sonqua::DownloadContext&) { return folder; };
    rig.engine = std::make_shared<SpeechEngine>(access);
    // Loaded and warmed up before the first dictation, as the app's engine is once it says ready.
    rig.engine->ensureReady();
    PasteWatch watch;
    rig.keyboard->setReceiver([&](const platform::KeyChord&) {
        watch.pasted();
        rig.takePaste();
    });
    rig.start();

    std::vector<double> times;
    std::vector<double> encoderInPass;
    std::vector<double> overEncoder;
    std::size_t dictations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        watch.reset();
        rig.holdDown();
        rig.nextState();
        AudioChunk chunk;
        chunk.samples = utterance;
        chunk.hostTime = rig.hostNow.load();
        rig.microphone->deliver(AudioEvent::chunk(std::move(chunk)));
        rig.nextState();
        rig.clock->advance(std::chrono::duration_cast<platform::Clock::Duration>(
            std::chrono::duration<double>(static_cast<double>(utterance.size()) / 16000)));
        state.ResumeTiming();
        const auto released = Clock::now();
        rig.holdUp();
        const std::optional<Clock::time_point> pasted = watch.wait(std::chrono::seconds(60));
        state.PauseTiming();
        if (!pasted) {
            state.SkipWithError("nothing was pasted within a minute");
            return;
        }
        times.push_back(Milliseconds(*pasted - released).count());
        encoderInPass.push_back(stopwatch.last());
        overEncoder.push_back(times.back() - encoderInPass.back());
        rig.waitForRows(++dictations);
        state.ResumeTiming();
    }
    state.counters["release_to_paste_ms"] = median(times);
    state.counters["encoder_in_pass_ms"] = median(encoderInPass);
    state.counters["encoder_on_utterance_ms"] = encoderOnUtterance;
    // What each dictation adds to its own encoder run.
    state.counters["over_encoder_ms"] = median(overEncoder);
    state.counters["utterance_seconds"] = static_cast<double>(utterance.size()) / 16000;
    if (rig.controller->lastPastedText()) {
        state.SetLabel(*rig.controller->lastPastedText());
    }
}
BENCHMARK(BM_KeyReleaseToPasteFiveSeconds)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);

} // namespace
} // namespace tamsel::bench
