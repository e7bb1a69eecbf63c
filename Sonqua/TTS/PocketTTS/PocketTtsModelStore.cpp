/*
 * Brings one language pack into memory and hands out its parts, with a single mutex around the
 * mutable fields. loadIfNeeded gets the pack folder from the downloader, loads the models its
 * placement calls for, works out their input and output names, reads the constants and then
 * publishes everything in one locked block. The accessors copy a field out under the lock or throw
 * when it is unset. Voices need the folder that loadIfNeeded records, and cloning needs
 * loadMimiEncoderIfNeeded first. A clone made with the shared encoder also uses a speaker
 * projection read from two float files, when both can be read.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsModelStore.h"

#include <array>
#include <bit>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "Platform/ML/ModelConfiguration.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/TTS/PocketTTS/PocketTTSError.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsConstantsLoader.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsResourceDownloader.h"

namespace sonqua {

namespace fs = std::filesystem;
namespace names = ModelNames::PocketTTS;

namespace {

// Values in each speaker projection file.
constexpr std::size_t projectionValues = 32768;

using Clock = std::chrono::steady_clock;

std::string loadSecondsSince(Clock::time_point start) {
    return fmt::format("{:.2f}s", std::chrono::duration<double>(Clock::now() - start).count());
}

std::string unitsLabel(platform::ComputeUnits units) {
    return pocketTtsLabel(units.rawValue());
}

// The function name stays empty for ordinary bundles; only the state bundle, which holds two
// functions, passes one.
platform::ModelConfiguration loadConfiguration(platform::ComputeUnits units,
                                               std::optional<std::string> functionName = std::nullopt) {
    platform::ModelConfiguration result;
    result.computeUnits = units;
    result.functionName = std::move(functionName);
    return result;
}

// The reference points into the field itself, so the caller must hold mutex_ until it has copied
// the value. The accessors return by value, and that copy is made before their lock is released.
template <class T> const T& loadedOrThrow(const std::optional<T>& value, const char* message) {
    if (!value) {
        throw PocketTTSError::modelNotFoundError(message);
    }
    return *value;
}

// Copying the returned pointer shares ownership, so a caller's model stays alive even if a
// concurrent load later replaces the field.
template <class T>
const std::shared_ptr<T>& loadedOrThrow(const std::shared_ptr<T>& value, const char* message) {
    if (!value) {
        throw PocketTTSError::modelNotFoundError(message);
    }
    return value;
}

// With the error_code overload a path that cannot be queried counts as absent instead of throwing.
bool storeFileExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// The language pack's models, names and constants, loaded in full before any is kept.
struct LoadedPack {
    // Under aneState the conditioner, flowlmStep and flowDecoder pointers stay null, and only the
    // Mimi decoder is set.
    std::shared_ptr<platform::Model> conditioner;
    std::shared_ptr<platform::Model> flowlmStep;
    std::shared_ptr<platform::Model> flowDecoder;
    std::shared_ptr<platform::Model> mimiDecoder;
    // Set only under aneState; the two layer key fields below are set only under the other
    // placements.
    std::optional<PocketTtsStateModels> stateModels;
    std::optional<PocketTtsLayerKeys> condLayerKeys;
    std::optional<PocketTtsLayerKeys> flowlmLayerKeys;
    std::optional<PocketTtsMimiKeys> mimiKeys;
    std::shared_ptr<const PocketTtsConstantsBundle> constants;
};

} // namespace

PocketTtsModelStore::PocketTtsModelStore(PocketTtsLanguage language, std::optional<fs::path> directory,
                                         PocketTtsPrecision precision, PocketTtsModelPlacement placement,
                                         PocketTtsComputeUnits computeUnits)
    : logger_("com.sonqua.tts", "PocketTtsModelStore"), language_(language), directory_(std::move(directory)),
      precision_(precision), placement_(placement), computeUnits_(computeUnits) {}

// Checks under the lock, loads without it into a local pack, then locks again to publish. An
// exception in the middle discards the local pack and leaves the model fields untouched.
void PocketTtsModelStore::loadIfNeeded(std::stop_token stop) {
    {
        const std::scoped_lock lock(mutex_);
        // Both fields are tested because each placement sets only one of them: aneState leaves
        // condStepModel_ null, the others leave stateModelsStore_ empty. Either one being set
        // means a whole pack was published.
        if (condStepModel_ || stateModelsStore_) {
            return;
        }
    }
    // The stop token goes to this call alone; the model and constants loads further down take
    // none, so they run to their end once started.
    const fs::path languageRoot =
        PocketTtsResourceDownloader::ensureModels(language_, directory_, precision_, placement_, {}, stop);
    {
        const std::scoped_lock lock(mutex_);
        // Recorded ahead of the models, so voiceData, repoDir and isMimiEncoderAvailable work even
        // if a load below throws.
        languageRootDirectory_ = languageRoot;
    }
    const std::string languageName(language_.rawValue());
    logger_.info("Loading PocketTTS CoreML models (language=" + languageName +
                 ", precision=" + (precision_ == PocketTtsPrecision::int8 ? "int8" : "fp16") + ")...");

    LoadedPack pack;
    if (placement_ == PocketTtsModelPlacement::aneState) {
        const Clock::time_point start = Clock::now();
        // This branch applies its own defaults instead of computeUnits_.resolved(): neural engine
        // for the state models and CPU for the Mimi decoder, unless the caller set a value. The
        // conditioner and flow decoder settings are not read here.
        const platform::ComputeUnits stateUnits =
            computeUnits_.flowLM.value_or(platform::ComputeUnits::cpuAndNeuralEngine);
        const fs::path stateBundle = languageRoot / std::string(names::pocketStateFile);
        PocketTtsStateModels models;
        // The same bundle is loaded twice, once for each function, which gives two model objects.
        // The pair enters the pack only when both loads have succeeded.
        models.prefill = platform::Model::load(stateBundle, loadConfiguration(stateUnits, "prefill"));
        models.generate = platform::Model::load(stateBundle, loadConfiguration(stateUnits, "generate"));
        pack.stateModels = std::move(models);
        logger_.info("Loaded pocket_state.mlmodelc (functions: prefill, generate; computeUnits=" +
                     unitsLabel(stateUnits) + ")");
        const platform::ComputeUnits mimiUnits =
            computeUnits_.mimiDecoder.value_or(platform::ComputeUnits::cpuOnly);
        pack.mimiDecoder = platform::Model::load(languageRoot / std::string(names::mimiDecoderFile),
                                                 loadConfiguration(mimiUnits));
        // Throws when a state input has no matching output or no audio output exists, so a decoder
        // that does not fit is refused before anything is published.
        pack.mimiKeys = PocketTtsMimiKeys::discover(pack.mimiDecoder->modelDescription());
        logger_.info("Loaded mimi_decoder.mlmodelc (computeUnits=" + unitsLabel(mimiUnits) + ")");
        logger_.info("PocketTTS state-pipeline models loaded in " + loadSecondsSince(start));
    } else {
        const PocketTtsComputeUnits::Resolved units = computeUnits_.resolved(placement_);
        const bool ane = placement_ == PocketTtsModelPlacement::ane;
        // The order matters, because the loaded models are taken out of the array by position
        // below. Precision affects only the flowLM step file, and only when the placement is not
        // ane.
        const std::array<std::pair<std::string, platform::ComputeUnits>, 4> files{{
            {std::string(ane ? names::condPrefillAneFile : names::condPrefillFile), units.conditioner},
            {std::string(ane ? names::flowlmStepAneFile : names::flowlmStepFile(precision_)), units.flowLM},
            {std::string(names::flowDecoderFusedFile), units.flowDecoder},
            {std::string(names::mimiDecoderFile), units.mimiDecoder},
        }};
        const Clock::time_point start = Clock::now();
        std::array<std::shared_ptr<platform::Model>, 4> models;
        for (std::size_t index = 0; index < files.size(); ++index) {
            models[index] = platform::Model::load(languageRoot / files[index].first,
                                                  loadConfiguration(files[index].second));
            logger_.info("Loaded " + files[index].first +
                         " (computeUnits=" + unitsLabel(files[index].second) + ")");
        }
        pack.conditioner = models[0];
        pack.flowlmStep = models[1];
        pack.flowDecoder = models[2];
        pack.mimiDecoder = models[3];
        const int layers = language_.transformerLayers();
        using Kind = PocketTtsLayerKeys::ModelKind;
        // For ane the key names are built from the layer count and model kind alone. Otherwise
        // they are read from the description of the loaded model, so discovery has to follow the
        // load.
        if (ane) {
            pack.condLayerKeys = PocketTtsLayerKeys::aneKeys(layers, Kind::conditioner);
            pack.flowlmLayerKeys = PocketTtsLayerKeys::aneKeys(layers, Kind::flowLM);
        } else {
            pack.condLayerKeys = PocketTtsLayerKeys::discover(pack.conditioner->modelDescription(),
                                                              Kind::conditioner, layers, "cond_prefill");
            pack.flowlmLayerKeys = PocketTtsLayerKeys::discover(pack.flowlmStep->modelDescription(),
                                                                Kind::flowLM, layers, "flowlm_step");
        }
        pack.mimiKeys = PocketTtsMimiKeys::discover(pack.mimiDecoder->modelDescription());
        logger_.info("All PocketTTS models loaded in " + loadSecondsSince(start));
    }
    // Last step that can reject the pack: if the constants fail to load, the models loaded above
    // are released with the local pack and the next call starts again.
    pack.constants =
        std::make_shared<const PocketTtsConstantsBundle>(PocketTtsConstantsLoader::load(languageRoot));
    logger_.info("PocketTTS constants loaded");

    // One lock covers all the assignments, so no accessor can run between them and find a model
    // without its keys. Empty members are assigned too, which leaves the fields of the other kind
    // of placement unset.
    const std::scoped_lock lock(mutex_);
    condStepModel_ = pack.conditioner;
    // One conditioner serves both roles, and its keys are likewise stored twice below. Changing
    // one of the pair alone would make condStep and condPrefill disagree.
    condPrefillModel_ = pack.conditioner;
    flowlmStepModel_ = pack.flowlmStep;
    flowDecoderModel_ = pack.flowDecoder;
    mimiDecoderModel_ = pack.mimiDecoder;
    stateModelsStore_ = pack.stateModels;
    condLayerKeys_ = pack.condLayerKeys;
    condPrefillLayerKeys_ = pack.condLayerKeys;
    flowlmLayerKeys_ = pack.flowlmLayerKeys;
    mimiDecoderKeysCache_ = pack.mimiKeys;
    constantsBundle_ = pack.constants;
}

// Throws under every placement but aneState, even after a successful load.
PocketTtsStateModels PocketTtsModelStore::stateModels() const {
    const std::scoped_lock lock(mutex_);
    return loadedOrThrow(stateModelsStore_, "PocketTTS state models not loaded");
}

// Throws under aneState even after a successful load, as do condPrefill, flowlmStep and
// flowDecoder, because that placement never sets these models.
std::shared_ptr<platform::Model> PocketTtsModelStore::condStep() const {
    const std::scoped_lock lock(mutex_);
    return loadedOrThrow(condStepModel_, "PocketTTS cond_step model not loaded");
}

std::shared_ptr<platform::Model> PocketTtsModelStore::condPrefill() const {
    const std::scoped_lock lock(mutex_);
    return loadedOrThrow(condPrefillModel_, "PocketTTS cond_prefill model not loaded");
}

std::shared_ptr<platform::Model> PocketTtsModelStore::flowlmStep() const {
    const std::scoped_lock lock(mutex_);
    return loadedOrThrow(flowlmStepModel_, "PocketTTS flowlm_step model not loaded");
}

std::shared_ptr<platform::Model> PocketTtsModelStore::flowDecoder() const {
    const std::scoped_lock lock(mutex_);
    return loadedOrThrow(flowDecoderModel_, "PocketTTS flow_decoder model not loaded");
}

// Both branches of loadIfNeeded set this model, so it is available after a load under any
// placement.
std::shared_ptr<platform::Model> PocketTtsModelStore::mimiDecoder() const {
    const std::scoped_lock lock(mutex_);
    return loadedOrThrow(mimiDecoderModel_, "PocketTTS mimi_decoder model not loaded");
}

std::shared_ptr<platform::Model> PocketTtsModelStore::mimiEncoder() const {
    const std::scoped_lock lock(mutex_);
    return encoderForCloning();
}

// Takes no lock itself: the caller must already hold mutex_, and std::mutex must not be locked
// twice by one thread. This lets cloneVoice read the encoder and its origin flag in one locked
// step.
std::shared_ptr<platform::Model> PocketTtsModelStore::encoderForCloning() const {
    return loadedOrThrow(mimiEncoderModel_, "Mimi encoder not loaded. Call loadMimiEncoderIfNeeded() first.");
}

// Stays false under aneState, so it tells whether the separate conditioner exists, not whether the
// pack is loaded.
bool PocketTtsModelStore::hasCondPrefill() const {
    const std::scoped_lock lock(mutex_);
    return condPrefillModel_ != nullptr;
}

// Returns an empty optional when the keys are absent, whereas condStepLayerKeys throws.
std::optional<PocketTtsLayerKeys> PocketTtsModelStore::condPrefillStepLayerKeys() const {
    const std::scoped_lock lock(mutex_);
    return condPrefillLayerKeys_;
}

PocketTtsLayerKeys PocketTtsModelStore::condStepLayerKeys() const {
    const std::scoped_lock lock(mutex_);
    return loadedOrThrow(condLayerKeys_, "PocketTTS cond_step layer keys not discovered");
}

PocketTtsLayerKeys PocketTtsModelStore::flowLMStepLayerKeys() const {
    const std::scoped_lock lock(mutex_);
    return loadedOrThrow(flowlmLayerKeys_, "PocketTTS flowlm_step layer keys not discovered");
}

PocketTtsMimiKeys PocketTtsModelStore::mimiDecoderKeys() const {
    const std::scoped_lock lock(mutex_);
    return loadedOrThrow(mimiDecoderKeysCache_, "PocketTTS mimi_decoder keys not discovered");
}

std::shared_ptr<const PocketTtsConstantsBundle> PocketTtsModelStore::constants() const {
    const std::scoped_lock lock(mutex_);
    return loadedOrThrow(constantsBundle_, "PocketTTS constants not loaded");
}

// Usable as soon as the folder is known, which may be before the models are loaded.
fs::path PocketTtsModelStore::repoDir() const {
    const std::scoped_lock lock(mutex_);
    return loadedOrThrow(languageRootDirectory_, "PocketTTS repository not loaded");
}

std::shared_ptr<const PocketTtsVoiceData> PocketTtsModelStore::voiceData(const std::string& name,
                                                                         std::stop_token stop) {
    fs::path languageRoot;
    {
        const std::scoped_lock lock(mutex_);
        // The key is the name exactly as asked, before the downloader sanitizes it, so two
        // spellings of one voice would take two entries.
        if (const auto cached = voiceCache_.find(name); cached != voiceCache_.end()) {
            return cached->second;
        }
        // Copied so that the lock can be released before the fetch, which may be slow.
        languageRoot = loadedOrThrow(languageRootDirectory_, "PocketTTS repository not loaded");
    }
    auto voice = std::make_shared<const PocketTtsVoiceData>(
        PocketTtsResourceDownloader::ensureVoice(name, language_, languageRoot, std::move(stop)));
    const std::scoped_lock lock(mutex_);
    // Reached only after a successful load, so a failed voice leaves no entry and is tried again.
    // If two calls raced, the later one replaces the entry while the earlier caller keeps its own
    // voice alive.
    voiceCache_[name] = voice;
    return voice;
}

void PocketTtsModelStore::loadMimiEncoderIfNeeded(std::stop_token stop) {
    {
        const std::scoped_lock lock(mutex_);
        if (mimiEncoderModel_) {
            return;
        }
    }
    const platform::ModelConfiguration encoderConfiguration =
        loadConfiguration(computeUnits_.mimiEncoder.value_or(platform::ComputeUnits::cpuAndGPU));
    const std::string languageName(language_.rawValue());
    std::optional<fs::path> bundle;
    // For other languages an empty result means the pack's encoder could not be had, and the
    // shared one is used instead. A cancelled download throws and does not fall back.
    if (language_ != PocketTtsLanguage::english) {
        bundle = PocketTtsResourceDownloader::ensurePackMimiEncoder(language_, directory_, stop);
    }
    // Must be read before the shared path is stored in bundle; afterwards has_value() would be
    // true for both kinds of encoder.
    const bool packLocal = bundle.has_value();
    if (packLocal) {
        logger_.info("Loading pack-local Mimi encoder (" + languageName + ")...");
    } else {
        bundle = PocketTtsResourceDownloader::ensureMimiEncoder(directory_, stop);
        logger_.info("Loading Mimi encoder for voice cloning...");
    }
    const Clock::time_point start = Clock::now();
    std::shared_ptr<platform::Model> encoder = platform::Model::load(*bundle, encoderConfiguration);
    {
        // The encoder and its flag change under one lock, since cloneVoice decides from the flag
        // whether to reproject. A mismatched pair would apply the projection to the wrong encoder
        // or leave it out.
        const std::scoped_lock lock(mutex_);
        mimiEncoderModel_ = std::move(encoder);
        mimiEncoderIsPackLocal_ = packLocal;
    }
    logger_.info("Mimi encoder loaded in " + loadSecondsSince(start));
}

bool PocketTtsModelStore::isMimiEncoderAvailable() const {
    std::optional<fs::path> languageRoot;
    {
        const std::scoped_lock lock(mutex_);
        languageRoot = languageRootDirectory_;
    }
    // Answers false until loadIfNeeded has recorded the pack folder, even if an encoder is already
    // on disk.
    if (!languageRoot) {
        return false;
    }
    // The pack folder lies two levels below the repository root, as in "v2.1/english", so two
    // parent steps lead from it to the shared encoder. A pack path of another depth would break
    // this lookup.
    return storeFileExists(*languageRoot / std::string(names::mimiEncoderV3File)) ||
           storeFileExists(languageRoot->parent_path().parent_path() / std::string(names::mimiEncoderFile));
}

PocketTtsVoiceData PocketTtsModelStore::cloneVoice(const fs::path& recording) {
    // The encoder is checked before the recording is read.
    mimiEncoder();
    const std::vector<float> samples = PocketTtsVoiceCloner::loadAudio(recording);
    return cloneVoice(std::span<const float>(samples));
}

PocketTtsVoiceData PocketTtsModelStore::cloneVoice(std::span<const float> samples) {
    std::shared_ptr<platform::Model> encoder;
    bool packLocal = false;
    {
        const std::scoped_lock lock(mutex_);
        // Holding a shared_ptr keeps this encoder alive through the cloning, which runs without
        // the lock.
        encoder = encoderForCloning();
        packLocal = mimiEncoderIsPackLocal_;
    }
    // loadSpeakerProjection locks mutex_ itself, so it must be called after the block above has
    // released it. An empty result does not stop the cloning; it goes ahead without a projection.
    const std::optional<PocketTtsVoiceCloner::SpeakerProjection> projection =
        packLocal ? std::nullopt : loadSpeakerProjection();
    return PocketTtsVoiceCloner::cloneVoice(samples, *encoder, projection);
}

// Only a complete projection is cached. After a failure each further call reads the files again,
// so files that arrive later are picked up without a restart.
std::optional<PocketTtsVoiceCloner::SpeakerProjection> PocketTtsModelStore::loadSpeakerProjection() {
    std::optional<fs::path> languageRoot;
    {
        const std::scoped_lock lock(mutex_);
        if (speakerProjectionCache_) {
            return speakerProjectionCache_;
        }
        languageRoot = languageRootDirectory_;
    }
    if (!languageRoot) {
        return std::nullopt;
    }
    // Exactly projectionValues little-endian floats, or nothing: a file that cannot be read is silent, a
    // file of another size is a warning.
    const auto loadFloatBin = [this](const fs::path& file) -> std::optional<std::vector<float>> {
        std::ifstream stream(file, std::ios::binary);
        if (!stream) {
            return std::nullopt;
        }
        // Read one byte past the expected size, so that a huge file is never read whole.
        std::string bytes(projectionValues * 4 + 1, '\0');
        // The buffer holds 32768 * 4 + 1 = 131073 bytes. A shorter file, even one of the right
        // size, sets the eof and fail bits but not bad, so it passes the next check and is judged
        // by its size.
        stream.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (stream.bad()) {
            return std::nullopt;
        }
        std::error_code sizeError;
        // Asked of the file system because the read is capped, so the warning can give the real
        // size of a larger file.
        const std::uintmax_t size = fs::file_size(file, sizeError);
        if (sizeError) {
            return std::nullopt;
        }
        if (size != projectionValues * 4) {
            logger_.warning("PocketTTS projection file " + file.filename().string() + " has " +
                            std::to_string(size) + " bytes, expected " +
                            std::to_string(projectionValues * 4) + "; ignoring.");
            return std::nullopt;
        }
        // The bytes are copied as they are, which is right only on a little-endian machine; on any
        // other the build stops here.
        static_assert(std::endian::native == std::endian::little);
        std::vector<float> values(projectionValues);
        std::memcpy(values.data(), bytes.data(), projectionValues * 4);
        return values;
    };
    // The first file sits at the repository root and is shared by the packs, the second in the
    // pack's own constants folder. Both are read before either is judged, so each one of the wrong
    // size gets its own warning.
    std::optional<std::vector<float>> pinv =
        loadFloatBin(languageRoot->parent_path().parent_path() / std::string(names::encoderRecoverPinvFile));
    std::optional<std::vector<float>> weight = loadFloatBin(
        *languageRoot / std::string(names::constantsBinDir) / std::string(names::speakerProjWeightFile));
    if (pinv && weight) {
        PocketTtsVoiceCloner::SpeakerProjection projection{std::move(*pinv), std::move(*weight)};
        const std::scoped_lock lock(mutex_);
        // The cache takes a copy and the caller gets its own, so neither depends on the lock
        // afterwards.
        speakerProjectionCache_ = projection;
        return projection;
    }
    const std::string languageName(language_.rawValue());
    // English has no pack encoder to fall back from, so it gets no warning and is cloned without a
    // projection.
    if (language_ == PocketTtsLanguage::english) {
        return std::nullopt;
    }
    // Reached only with the shared encoder, as cloneVoice skips this method for a pack's own. The
    // layer count picks the advice: a 6-layer pack needs its own encoder, others need the two
    // projection files.
    if (language_.transformerLayers() == 6) {
        logger_.warning(
            "PocketTTS live voice cloning for the " + languageName +
            " (6-layer) pack requires the pack-local mimi_encoderv3.mlmodelc, which is unavailable — "
            "the shared-encoder fallback produces garbled/truncated output for this pack. Retry once "
            "the encoder can be downloaded, or use the 24-layer variant (" +
            languageName + "_24l).");
    } else {
        logger_.warning(
            "PocketTTS speaker projection assets missing for " + languageName +
            " (need encoder_recover_pinv.bin at repo root and speaker_proj_weight.bin in "
            "constants_bin). Live voice cloning will not place the voice correctly until they are "
            "available.");
    }
    return std::nullopt;
}

} // namespace sonqua
