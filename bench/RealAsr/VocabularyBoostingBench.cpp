// Vocabulary boosting on the real models: the Parakeet TDT v3 recognizer with the Parakeet CTC 0.6B keyword
// model beside it.
//
// BM_KeyReleaseToPasteWithTwentyTerms: key release to paste of a five-second dictation through the
// dictation controller on fakes (as BM_KeyReleaseToPasteFiveSeconds), dictations with twenty terms on the
// Vocabulary page alternating with dictations without, in one run. The goal: `with_over_without` at most 1.3.
//
// BM_CtcPassAgainstOnnxAsr: the booster's CTC pass (front end, CTC graph, log-probabilities of every
// frame) on the same five seconds, alternating with onnx-asr 0.12.0 recognizing them with the same CTC
// graph (front end, graph, greedy decoding). The goal: `ours_over_peer` at most 1.1. The peer is the
// Python of scripts/install-asr-peer's virtual environment, or the one TAMSEL_ONNX_ASR_PYTHON names.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Core/Speech/ModelStore.h"
#include "Core/Speech/SpeechEngine.h"
#include "Core/Speech/VocabularyBooster.h"
#include "Platform/Foundation/UUID.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetCtcExport.h"
#include "Sonqua/Vocabulary/CtcModels.h"
#include "bench/RealAsr/BenchFigures.h"
#include "bench/RealAsr/NodePeer.h"
#include "bench/RealAsr/PasteWatch.h"
#include "bench/RealAsr/RealRecognizer.h"
#include "bench/RealAsr/RealSpeech.h"
#include "tests/Core/Dictation/Controller/ControllerTestSupport.h"
#include "tests/Support/LinkedFolder.h"
#include "tests/Support/OnnxAsrPeer.h"
#include "tests/Support/RealParakeet.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TestFiles.h"
#include "tests/Support/WaitUntil.h"

namespace tamsel::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;
using sonqua::CtcModelVariant;

std::vector<VocabularyEntry> twentyTerms() {
    std::vector<VocabularyEntry> entries;
    for (const char* term :
         {"Sonqua",  "Kowalczyk", "Bjornsson", "Tehrani", "Nguyen",  "Xiaoling",  "Szymanski",
          "Okafor",  "Katarzyna", "kubectl",   "Okonkwo", "Siobhan", "Terraform", "Mireille",
          "Grafana", "Oyelaran",  "Hadoop",    "Bjork",   "Ansible", "Dagny"}) {
        entries.push_back({.id = platform::UUID::random(), .term = term, .spoken = std::nullopt});
    }
    return entries;
}

// The keyword model, fetched or made once per program; nothing when the hub serves neither.
const std::optional<fs::path>& keywordFolder() {
    static const std::optional<fs::path> folder = testing::realParakeetCtc();
    return folder;
}

// A private data folder holding the keyword model where the booster reads its tokenizer.
class KeywordHome {
public:
    explicit KeywordHome(const fs::path& keywords) {
        testing::linkFolder(keywords, sonqua::CtcModels::defaultCacheDirectory(CtcModelVariant::ctc06b));
    }
    sonqua::CtcModels load() const {
        return sonqua::CtcModels::loadDirect(
            sonqua::CtcModels::defaultCacheDirectory(CtcModelVariant::ctc06b), CtcModelVariant::ctc06b);
    }

private:
    testing::IsolatedHome home_;
};

void BM_KeyReleaseToPasteWithTwentyTerms(benchmark::State& state) {
    if (const auto why = RealRecognizer::unavailable()) {
        state.SkipWithError(why->c_str());
        return;
    }
    if (!keywordFolder()) {
        state.SkipWithError("the CTC keyword model is not reachable from this machine");
        return;
    }
    const fs::path folder = *RealRecognizer::folder();
    const std::vector<float> utterance = RealSpeech::utterance(RealSpeech::scratch());
    if (utterance.empty()) {
        state.SkipWithError("espeak-ng made no speech");
        return;
    }
    const KeywordHome home(*keywordFolder());

    testing::ControllerRig rig;
    SpeechModelAccess access = SpeechModelAccess::standard();
    access.prepareSpeechCache = [folder](const fs::path&, const sonqua::DownloadProgressHandler&,
                                         const sonqua::DownloadContext&) { return folder; };
    access.loadVocabularyModels = [&home](const sonqua::DownloadProgressHandler&,
                                          const sonqua::DownloadContext&) { return home.load(); };
    rig.engine = std::make_shared<SpeechEngine>(access);
    rig.engine->ensureReady();
    PasteWatch watch;
    watchPastes(rig, watch);
    rig.start();

    const std::vector<VocabularyEntry> terms = twentyTerms();
    std::vector<double> with;
    std::vector<double> without;
    std::size_t dictations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Alternating, so that the machine's drift from one minute to the next weighs on both alike.
        const bool boosted = dictations % 2 == 1;
        rig.engine->updateVocabulary(boosted ? terms : std::vector<VocabularyEntry>{});
        if (boosted && !testing::waitUntil(
                           [&] { return rig.engine->vocabularyReadiness() == VocabularyReadiness::ready; },
                           std::chrono::minutes(5), std::chrono::milliseconds(5))) {
            state.SkipWithError("vocabulary boosting did not become ready");
            return;
        }
        watch.reset();
        rig.hearWhileHeld(utterance);
        state.ResumeTiming();
        const auto released = Clock::now();
        rig.holdUp();
        const std::optional<Clock::time_point> pasted = watch.wait(std::chrono::seconds(60));
        state.PauseTiming();
        if (!pasted) {
            state.SkipWithError("nothing was pasted within a minute");
            return;
        }
        (boosted ? with : without).push_back(Milliseconds(*pasted - released).count());
        rig.waitForRows(++dictations);
        state.ResumeTiming();
    }
    if (with.empty() || without.empty()) {
        return;
    }
    state.counters["with_terms_ms"] = median(with);
    state.counters["without_terms_ms"] = median(without);
    state.counters["with_over_without"] = median(with) / median(without);
    state.counters["utterance_seconds"] = static_cast<double>(utterance.size()) / 16000;
    if (rig.controller->lastPastedText()) {
        state.SetLabel(*rig.controller->lastPastedText());
    }
}
BENCHMARK(BM_KeyReleaseToPasteWithTwentyTerms)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(14);

// The keyword model's files as onnx-asr reads an export's folder, beside `scratch`.
fs::path peerFolder(const fs::path& keywords, const fs::path& scratch) {
    const fs::path folder = scratch / "ctc-peer";
    fs::create_directories(folder);
    for (const auto& [from, to] :
         {std::pair{keywords / "AudioEncoder.mlmodelc" / sonqua::ParakeetCtcExport::modelGraph,
                    folder / sonqua::ParakeetCtcExport::modelGraph},
          std::pair{keywords / sonqua::ParakeetCtcExport::vocabularyText,
                    folder / sonqua::ParakeetCtcExport::vocabularyText}}) {
        if (!fs::exists(to)) {
            fs::create_symlink(from, to);
        }
    }
    testing::writeFile(
        folder / "config.json",
        R"({"model_type": "nemo-conformer-ctc", "features_size": 80, "subsampling_factor": 8})");
    return folder;
}

void BM_CtcPassAgainstOnnxAsr(benchmark::State& state) {
    if (!keywordFolder()) {
        state.SkipWithError("the CTC keyword model is not reachable from this machine");
        return;
    }
    const std::vector<float> utterance = RealSpeech::utterance(RealSpeech::scratch());
    if (utterance.empty()) {
        state.SkipWithError("espeak-ng made no speech");
        return;
    }
    // Made before the private home, which hides the dependency cache.
    // The CTC graph's threads, as our bundle gives them.
    const int threads = NodePeer::bundleThreads(*keywordFolder(), "AudioEncoder.mlmodelc");
    testing::OnnxAsrPeer peer(peerFolder(*keywordFolder(), RealSpeech::scratch()), threads,
                              RealSpeech::scratch(), testing::OnnxAsrPeer::keywordModel);
    if (peer.unavailable()) {
        state.SetLabel(*peer.unavailable());
    }
    const KeywordHome home(*keywordFolder());
    const VocabularyBooster booster(twentyTerms(), home.load());
    const auto peerMilliseconds = [&]() -> std::optional<double> {
        const std::optional<testing::OnnxAsrPeer::Run> run = peer.recognize(utterance);
        return run ? std::optional<double>(run->seconds * 1e3) : std::nullopt;
    };
    // One of each first: the runtimes' first allocations.
    benchmark::DoNotOptimize(booster.logProbs(utterance));
    if (!peer.unavailable()) {
        peerMilliseconds();
    }
    std::vector<double> ours;
    std::vector<double> theirs;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(booster.logProbs(utterance));
        ours.push_back(Milliseconds(Clock::now() - start).count());
        state.PauseTiming();
        if (!peer.unavailable()) {
            const std::optional<double> time = peerMilliseconds();
            if (!time) {
                state.SkipWithError("the peer answered something else");
                return;
            }
            theirs.push_back(*time);
        }
        state.ResumeTiming();
    }
    state.counters["ours_ms"] = median(ours);
    if (!theirs.empty()) {
        state.counters["peer_ms"] = median(theirs);
        state.counters["ours_over_peer"] = median(ours) / median(theirs);
    }
}
BENCHMARK(BM_CtcPassAgainstOnnxAsr)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace
} // namespace tamsel::bench
