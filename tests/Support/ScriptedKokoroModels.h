#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/Model.h"
#include "Sonqua/Shared/Speech/KokoroAneVariant.h"
#include "Sonqua/TTS/Kokoro/KokoroAneStageModels.h"
#include "Sonqua/TTS/Kokoro/KokoroAneVoicePack.h"
#include "tests/Support/FakeModelBackend.h"

namespace tamsel::testing {

// The seven Kokoro stage bundles on one scripted back end, registered for the object's lifetime. Each
// stage answers its outputs by default in small shapes that follow the chain (T input ids, T_a frames,
// `channels` rows, `samplesPerFrame` samples of audio per frame), "duration" from setDurations and every
// other output a constant; the arrays are made once per shape and reused, so the stages cost nothing but
// the chain's own array work. A test replaces a stage's answer with setScript and reads every call's
// inputs.
class ScriptedKokoroModels {
public:
    using Outputs = std::map<std::string, std::shared_ptr<platform::MultiArray>>;
    using Script = std::function<Outputs(const platform::DictionaryFeatureProvider& inputs)>;
    using RecordedArray = FakeModelBackend::RecordedArray;

    struct Call {
        sonqua::KokoroAneStage stage;
        std::map<std::string, RecordedArray> inputs;
    };

    struct Sizes {
        std::size_t channels = 2;
        std::size_t samplesPerFrame = 10;
    };

    // The loaded models of a folder of stage bundles; a stage whose bundle is missing is not loaded.
    class Table : public sonqua::KokoroAneStageModels {
    public:
        explicit Table(const std::filesystem::path& folder);
        std::shared_ptr<platform::Model> model(sonqua::KokoroAneStage stage) const override;

    private:
        std::map<sonqua::KokoroAneStage, std::shared_ptr<platform::Model>> models_;
    };

    ScriptedKokoroModels();
    explicit ScriptedKokoroModels(Sizes sizes);
    ~ScriptedKokoroModels();
    ScriptedKokoroModels(const ScriptedKokoroModels&) = delete;
    ScriptedKokoroModels& operator=(const ScriptedKokoroModels&) = delete;

    void setScript(sonqua::KokoroAneStage stage, Script script);
    // The raw "duration" values; by default 2 per input id. A list of another length than T serves its
    // values in order, the last repeated.
    void setDurations(std::vector<double> durations);
    // Recording copies every input; a benchmark turns it off.
    void setRecording(bool recording);
    std::vector<Call> calls() const;
    std::vector<sonqua::KokoroAneStage> stagesRun() const;

    // `<folder>/<bundle name>`, whose "model.mil" bears the flexible-shape marker; `omittedOutputs` are
    // left out of its description and its answers.
    std::filesystem::path writeStage(const std::filesystem::path& folder, sonqua::KokoroAneStage stage,
                                     const std::set<std::string>& omittedOutputs = {}) const;
    // Every stage but `missing`, "vocab.json" and the voice files a store of the variant reads at its
    // load (the variant's default voice and the repository's default, and for Mandarin the g2pW bundle).
    void writeRepository(const std::filesystem::path& folder, sonqua::KokoroAneVariant variant,
                         const std::set<sonqua::KokoroAneStage>& missing = {}) const;

    // Letters, a few IPA symbols, punctuation and the blank, each its own id from 1.
    static std::string vocabJSON();
    // Row r holds r + column / 1000.
    static sonqua::KokoroAneVoicePack voicePack();

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

} // namespace tamsel::testing
