/*
 * Runs a chain of speech stages without real models: each stage is a bundle on disk whose back end
 * returns scripted or constant arrays with the sizes the next stage expects. The constructor
 * registers one back end factory per stage under a name unique to the object, and the written
 * bundles refer to those names, so they have to be loaded while the object lives. The factories,
 * the back ends and the object share one mutex-guarded state that holds scripts, durations and
 * recorded calls. Helpers write a whole repository, its vocabulary and voice files included, and
 * load its stages into a table.
 */
#include "tests/Support/ScriptedKokoroModels.h"

#include <atomic>
#include <numeric>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Utf8.h"
#include "Platform/ML/ModelBackendRegistry.h"
#include "Sonqua/Shared/Speech/KokoroAneError.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/TestFiles.h"

namespace tamsel::testing {

using platform::MultiArray;
using platform::MultiArrayDataType;
using sonqua::KokoroAneStage;

namespace {

struct Port {
    std::string name;
    MultiArrayDataType dataType;
};

struct StagePorts {
    std::vector<Port> inputs;
    std::vector<Port> outputs;
};

// The element types the chain feeds; the outputs' are this back end's choice, mixed so that both
// conversions and the plain copy run.
StagePorts portsOf(KokoroAneStage stage) {
    const MultiArrayDataType f16 = MultiArrayDataType::float16;
    const MultiArrayDataType f32 = MultiArrayDataType::float32;
    const MultiArrayDataType i32 = MultiArrayDataType::int32;
    switch (stage.value()) {
    case KokoroAneStage::albert:
        return {{{"input_ids", i32}, {"attention_mask", i32}}, {{"bert_dur", f32}}};
    case KokoroAneStage::postAlbert:
        return {{{"bert_dur", f16},
                 {"input_ids", i32},
                 {"style_s", f16},
                 {"speed", f16},
                 {"attention_mask", i32}},
                {{"duration", f32}, {"d", f32}, {"t_en", f16}}};
    case KokoroAneStage::alignment:
        return {{{"pred_dur", i32}, {"d", f16}, {"t_en", f16}}, {{"en", f32}, {"asr", f16}}};
    // The later inputs are called F0_curve and N_pred, and F0_curve is float32 for the noise stage
    // but float16 for the vocoder.
    case KokoroAneStage::prosody:
        return {{{"en", f16}, {"style_s", f16}}, {{"F0", f32}, {"N", f16}}};
    case KokoroAneStage::noise:
        return {{{"F0_curve", f32}, {"style_timbre", f32}}, {{"x_source_0", f32}, {"x_source_1", f16}}};
    case KokoroAneStage::vocoder:
        return {{{"asr", f16},
                 {"F0_curve", f16},
                 {"N_pred", f16},
                 {"x_source_0", f16},
                 {"x_source_1", f16},
                 {"style_timbre", f16}},
                {{"x_pre", f16}}};
    case KokoroAneStage::tail:
        return {{{"x_pre", f32}}, {{"audio", f32}}};
    }
    return {};
}

// The length that varies with the text is the last dimension here, and an array without dimensions
// counts as length 1. The input must be present and hold a multi-array.
std::size_t lastDimension(const platform::DictionaryFeatureProvider& inputs, const std::string& name) {
    const auto array = inputs.featureValue(name)->multiArrayValue();
    return array->shape().empty() ? 1 : array->shape().back();
}

} // namespace

// State shared by the object and its back ends. The mutex guards all that changes after
// construction; sizes and backendName are set before the first factory is registered and only read
// from then on, so they need no lock.
struct ScriptedKokoroModels::Shared {
    Sizes sizes;
    mutable std::mutex mutex;
    std::map<KokoroAneStage, Script> scripts;
    std::vector<double> durations;
    bool recording = true;
    std::vector<Call> calls;
    // Keyed by output name and shape only, so the element type and value of the first request for
    // a key stay in force for later ones.
    std::map<std::pair<std::string, std::vector<std::size_t>>, std::shared_ptr<MultiArray>> constants;
    std::string backendName;

    // A constant array, made once per name and shape.
    std::shared_ptr<MultiArray> constant(const std::string& name, MultiArrayDataType dataType,
                                         std::vector<std::size_t> shape, double value) {
        std::lock_guard lock(mutex);
        // The braces copy the shape into the key, which leaves the original free to be moved into
        // the new array below.
        auto& slot = constants[{name, shape}];
        if (!slot) {
            slot = MultiArray::make(std::move(shape), dataType);
            for (std::size_t index = 0; index < slot->count(); ++index) {
                slot->setNumber(index, value);
            }
        }
        return slot;
    }

    // Stretches the scripted durations over the tokens by repeating the last one: {3, 1} for four
    // tokens gives 3, 1, 1, 1. Surplus durations are ignored, and null means that none are
    // scripted.
    std::shared_ptr<MultiArray> durationArray(std::size_t tokens) {
        std::vector<double> values;
        {
            std::lock_guard lock(mutex);
            if (durations.empty()) {
                return nullptr;
            }
            for (std::size_t index = 0; index < tokens; ++index) {
                values.push_back(durations[std::min(index, durations.size() - 1)]);
            }
        }
        return FakeModelBackend::array(MultiArrayDataType::float32, {1, tokens}, values);
    }

    // Derives each output size from the inputs, so the lengths follow the text through the chain.
    // Durations of 2, 2 and 2 make 6 frames, a curve of 12 values and 6 * samplesPerFrame samples.
    // The element types match those portsOf declares, so the two have to change together. Call it
    // without holding the mutex, since the helpers lock it themselves.
    Outputs defaultOutputs(KokoroAneStage stage, const platform::DictionaryFeatureProvider& inputs) {
        const std::size_t c = sizes.channels;
        const MultiArrayDataType f16 = MultiArrayDataType::float16;
        const MultiArrayDataType f32 = MultiArrayDataType::float32;
        switch (stage.value()) {
        case KokoroAneStage::albert: {
            const std::size_t tokens = lastDimension(inputs, "input_ids");
            return {{"bert_dur", constant("bert_dur", f32, {1, tokens, c}, 0.25)}};
        }
        case KokoroAneStage::postAlbert: {
            const std::size_t tokens = lastDimension(inputs, "input_ids");
            std::shared_ptr<MultiArray> duration = durationArray(tokens);
            // Without scripted durations every token lasts 2.0, taken from the cached constants.
            if (!duration) {
                duration = constant("duration", f32, {1, tokens}, 2.0);
            }
            return {{"duration", duration},
                    {"d", constant("d", f32, {1, tokens, c}, 0.5)},
                    {"t_en", constant("t_en", f16, {1, c, tokens}, 0.75)}};
        }
        case KokoroAneStage::alignment: {
            const auto predictedDurations = inputs.featureValue("pred_dur")->multiArrayValue();
            std::size_t frames = 0;
            // The frame count is the sum of the durations, each cut to a whole number, so a
            // duration of 0 adds no frames for its token.
            for (std::size_t index = 0; index < predictedDurations->count(); ++index) {
                frames += static_cast<std::size_t>(predictedDurations->number(index));
            }
            return {{"en", constant("en", f32, {1, c, frames}, 1.0)},
                    {"asr", constant("asr", f16, {1, c, frames}, 1.5)}};
        }
        case KokoroAneStage::prosody: {
            const std::size_t frames = lastDimension(inputs, "en");
            // The curves have two values per frame, and the noise stage sizes its output from the
            // curve length, not from the frames.
            return {{"F0", constant("F0", f32, {1, 2 * frames}, 2.0)},
                    {"N", constant("N", f16, {1, 2 * frames}, 2.5)}};
        }
        case KokoroAneStage::noise: {
            const std::size_t curve = lastDimension(inputs, "F0_curve");
            return {{"x_source_0", constant("x_source_0", f32, {1, 1, curve * c}, 3.0)},
                    {"x_source_1", constant("x_source_1", f16, {1, 1, curve * c}, 3.5)}};
        }
        case KokoroAneStage::vocoder: {
            const std::size_t frames = lastDimension(inputs, "asr");
            return {{"x_pre", constant("x_pre", f16, {1, c, frames * sizes.samplesPerFrame}, 4.0)}};
        }
        case KokoroAneStage::tail: {
            const std::size_t samples = lastDimension(inputs, "x_pre");
            return {{"audio", constant("audio", f32, {1, samples}, 0.125)}};
        }
        }
        return {};
    }
};

namespace {

// Plays one stage. Each loaded model gets its own instance, but they all read scripts from, and
// record calls to, the same shared state.
class KokoroStageBackend : public platform::ModelBackend {
public:
    KokoroStageBackend(std::shared_ptr<ScriptedKokoroModels::Shared> shared, KokoroAneStage stage,
                       std::set<std::string> declaredOutputs)
        : shared_(std::move(shared)), stage_(stage), declaredOutputs_(std::move(declaredOutputs)) {}

    platform::DictionaryFeatureProvider predict(const platform::DictionaryFeatureProvider& inputs,
                                                const platform::ModelState::Buffers*) override {
        ScriptedKokoroModels::Script script;
        bool recording = false;
        {
            // The script is copied out so that it runs unlocked. The mutex is not recursive, so a
            // script that calls setScript or calls(), or the default outputs that lock it again,
            // would otherwise deadlock.
            std::lock_guard lock(shared_->mutex);
            if (auto found = shared_->scripts.find(stage_); found != shared_->scripts.end()) {
                script = found->second;
            }
            recording = shared_->recording;
        }
        // With recording off the call is still logged, just without inputs, so stagesRun stays
        // complete while the large arrays are not copied.
        ScriptedKokoroModels::Call call{stage_, {}};
        if (recording) {
            for (const auto& [name, value] : inputs.dictionary()) {
                const MultiArray& array = *value.multiArrayValue();
                call.inputs.emplace(name,
                                    ScriptedKokoroModels::RecordedArray{array.shape(), array.dataType(),
                                                                        FakeModelBackend::values(array)});
            }
        }
        {
            std::lock_guard lock(shared_->mutex);
            // Logged before the script runs, so a prediction whose script throws is recorded as
            // well.
            shared_->calls.push_back(std::move(call));
        }
        const ScriptedKokoroModels::Outputs outputs =
            script ? script(inputs) : shared_->defaultOutputs(stage_, inputs);
        platform::DictionaryFeatureProvider result;
        for (const auto& [name, array] : outputs) {
            // Outputs the bundle does not declare are dropped. If writeStage omitted "F0", the
            // prosody stage returns only "N", even when a script supplies both.
            if (declaredOutputs_.contains(name)) {
                result.set(name, platform::FeatureValue(array));
            }
        }
        return result;
    }

private:
    std::shared_ptr<ScriptedKokoroModels::Shared> shared_;
    KokoroAneStage stage_;
    std::set<std::string> declaredOutputs_;
};

// The counter keeps objects that live at the same time from registering under, or removing, each
// other's names.
std::string uniqueBackendName() {
    static std::atomic<int> counter{0};
    return "scripted-kokoro-" + std::to_string(counter++);
}

} // namespace

ScriptedKokoroModels::ScriptedKokoroModels() : ScriptedKokoroModels(Sizes{}) {}

ScriptedKokoroModels::ScriptedKokoroModels(Sizes sizes) : shared_(std::make_shared<Shared>()) {
    shared_->sizes = sizes;
    shared_->backendName = uniqueBackendName();
    for (KokoroAneStage stage : KokoroAneStage::allCases()) {
        platform::ModelBackendRegistry::add(
            shared_->backendName + "/" + std::string(stage.rawValue()),
            [shared = shared_, stage](const platform::ModelBackendContext& context) {
                // The declared outputs come from the description of the model being loaded, so two
                // bundles of one stage can leave out different outputs.
                std::set<std::string> declared;
                for (const auto& [name, description] : context.description.outputDescriptionsByName) {
                    declared.insert(name);
                }
                return std::make_unique<KokoroStageBackend>(shared, stage, std::move(declared));
            });
    }
}

// Takes back exactly the names the constructor added; both build them from the same prefix and
// stage value.
ScriptedKokoroModels::~ScriptedKokoroModels() {
    for (KokoroAneStage stage : KokoroAneStage::allCases()) {
        platform::ModelBackendRegistry::remove(shared_->backendName + "/" + std::string(stage.rawValue()));
    }
}

// Replaces the stage's earlier script from its next prediction on. An empty script brings the
// default outputs back.
void ScriptedKokoroModels::setScript(KokoroAneStage stage, Script script) {
    std::lock_guard lock(shared_->mutex);
    shared_->scripts[stage] = std::move(script);
}

// An empty list goes back to the constant duration. The list affects only the default outputs, not
// a scripted duration stage.
void ScriptedKokoroModels::setDurations(std::vector<double> durations) {
    std::lock_guard lock(shared_->mutex);
    shared_->durations = std::move(durations);
}

void ScriptedKokoroModels::setRecording(bool recording) {
    std::lock_guard lock(shared_->mutex);
    shared_->recording = recording;
}

std::vector<ScriptedKokoroModels::Call> ScriptedKokoroModels::calls() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->calls;
}

// Lists stages in the order their predictions began. It takes no lock itself because calls() does,
// and locking twice would deadlock.
std::vector<KokoroAneStage> ScriptedKokoroModels::stagesRun() const {
    std::vector<KokoroAneStage> stages;
    for (const Call& call : calls()) {
        stages.push_back(call.stage);
    }
    return stages;
}

std::filesystem::path ScriptedKokoroModels::writeStage(const std::filesystem::path& folder,
                                                       KokoroAneStage stage,
                                                       const std::set<std::string>& omittedOutputs) const {
    FakeModelBundle bundle;
    bundle.backend(shared_->backendName + "/" + std::string(stage.rawValue()));
    const StagePorts ports = portsOf(stage);
    for (const Port& port : ports.inputs) {
        // The shape is left empty because the lengths change with the token count of each
        // prediction.
        bundle.input(port.name, port.dataType, {});
    }
    for (const Port& port : ports.outputs) {
        if (!omittedOutputs.contains(port.name)) {
            bundle.output(port.name, port.dataType, {});
        }
    }
    std::string name(stage.bundleName());
    // Cuts the suffix off, since writeCompiled takes the bare name. It goes by length alone, so
    // bundleName has to end in ".mlmodelc".
    name.resize(name.size() - std::string_view(".mlmodelc").size());
    const std::filesystem::path written = bundle.writeCompiled(folder, name);
    // Goes into the folder that writeCompiled returned, so it has to be written after it.
    writeFile(written / "model.mil", "program(1.0)\n[FlexibleShapeInformation = \"{}\"]\n");
    return written;
}

// Lays out the files a variant expects. A stage in `missing` gets no bundle, so a Table over the
// folder skips it and throws when asked for it.
void ScriptedKokoroModels::writeRepository(const std::filesystem::path& folder,
                                           sonqua::KokoroAneVariant variant,
                                           const std::set<KokoroAneStage>& missing) const {
    for (KokoroAneStage stage : KokoroAneStage::allCases()) {
        if (!missing.contains(stage)) {
            writeStage(folder, stage);
        }
    }
    writeFile(folder / "vocab.json", vocabJSON());
    const std::string voice = voicePack().binaryData();
    const std::string prefix = variant.useVoicesSubdir() ? "voices/" : "";
    writeFile(folder / (prefix + std::string(variant.defaultVoice()) + ".bin"), voice);
    // Variants that keep voices at the top level also get af_heart.bin, with the same contents as
    // their default voice.
    if (!variant.useVoicesSubdir()) {
        writeFile(folder / "af_heart.bin", voice);
    }
    // Creates only an empty folder, which is enough for a check that the bundle exists but not for
    // loading it.
    if (variant == sonqua::KokoroAneVariant::mandarin) {
        std::filesystem::create_directories(folder / "g2pw/g2pw.mlmodelc");
    }
}

// Numbers the symbols from 1 in the order of the string, so 0 stays unassigned: the space is 1,
// "a" is 7, "A" is 33 and the last symbol is 64. Add new symbols at the end to keep the existing
// ids.
std::string ScriptedKokoroModels::vocabJSON() {
    nlohmann::json vocab = nlohmann::json::object();
    std::int32_t id = 1;
    // Goes by code point, not by byte, because the phonetic symbols take more than one byte in
    // UTF-8.
    for (char32_t scalar : platform::codePoints(
             " .,!?'"
             "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\u0259\u026a\u028a\u02c8\u02cc\u0250")) {
        std::string symbol;
        platform::appendUtf8(symbol, scalar);
        vocab[symbol] = id++;
    }
    return vocab.dump();
}

// Builds 510 rows of 256 values, stored row after row.
sonqua::KokoroAneVoicePack ScriptedKokoroModels::voicePack() {
    std::vector<float> storage;
    storage.reserve(510 * 256);
    for (int row = 0; row < 510; ++row) {
        for (int column = 0; column < 256; ++column) {
            // Each value tells where it came from: row 3, column 128 holds about 3.128. The column
            // part stays below 1, so the whole part is the row.
            storage.push_back(static_cast<float>(row) + static_cast<float>(column) / 1000.0f);
        }
    }
    return sonqua::KokoroAneVoicePack(std::move(storage));
}

// Loads the stages present in the folder. An absent bundle is no error here; it shows up when
// model() is asked for that stage.
ScriptedKokoroModels::Table::Table(const std::filesystem::path& folder) {
    for (KokoroAneStage stage : KokoroAneStage::allCases()) {
        const std::filesystem::path bundle = folder / std::string(stage.bundleName());
        if (std::filesystem::exists(bundle)) {
            models_[stage] = platform::Model::load(bundle);
        }
    }
}

std::shared_ptr<platform::Model> ScriptedKokoroModels::Table::model(KokoroAneStage stage) const {
    if (auto found = models_.find(stage); found != models_.end()) {
        return found->second;
    }
    throw sonqua::KokoroAneError::modelNotLoaded(std::string(stage.bundleName()));
}

} // namespace tamsel::testing
