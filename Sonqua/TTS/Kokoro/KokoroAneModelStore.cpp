/*
 * Loads and caches what a speech engine needs, piece by piece, and hands it out as shared pointers
 * or copies. The slow getters share one pattern: look in the cache under the lock, release it,
 * fetch and parse, then lock again to store the result. loadIfNeeded has to come before voices and
 * the Mandarin converter, which read the repository folder it records; the Japanese, French and
 * Spanish paths work without it. A failure to parse or load jieba, g2pW or the Spanish lexicon is
 * logged and worked around, while a failing model, vocabulary or voice throws.
 */
#include "Sonqua/TTS/Kokoro/KokoroAneModelStore.h"

#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "Platform/ML/Model.h"
#include "Sonqua/G2P/French/FrenchG2P.h"
#include "Sonqua/G2P/Japanese/JapaneseG2P.h"
#include "Sonqua/G2P/Mandarin/MandarinBertTokenizer.h"
#include "Sonqua/G2P/Mandarin/MandarinG2pwModel.h"
#include "Sonqua/G2P/Mandarin/MandarinJiebaHmm.h"
#include "Sonqua/G2P/Mandarin/MandarinJiebaHmmTables.h"
#include "Sonqua/G2P/Mandarin/MandarinPinyinDict.h"
#include "Sonqua/G2P/Mandarin/MandarinPolyphoneCatalog.h"
#include "Sonqua/G2P/MultilingualG2PModel.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"
#include "Sonqua/Shared/Hub/HubFiles.h"
#include "Sonqua/Shared/Speech/KokoroAneError.h"
#include "Sonqua/TTS/Kokoro/KokoroAneConstants.h"
#include "Sonqua/TTS/Kokoro/KokoroAneResourceDownloader.h"

namespace sonqua {

namespace {

namespace K = KokoroAneConstants;

// The text a caught error shows; called inside a catch block.
std::string caughtDescription() {
    return localizedDescription(std::current_exception());
}

// The lexicon cache, read once: its loader is the check that keeps a bad file out of the cache.
KokoroAneLexicon checkedLexicon(std::string_view name) {
    std::optional<KokoroAneLexicon> lexicon;
    // The callback fills the local optional, and the dereference below relies on it having run by
    // the time this call returns.
    KokoroAneResourceDownloader::ensureLexiconCache(
        name, std::nullopt,
        [&lexicon](const std::filesystem::path& file) { lexicon = KokoroAneLexicon::contentsOf(file); });
    return std::move(*lexicon);
}

// A steady clock is used so that a change of the system time cannot distort the figure.
double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

KokoroAneModelStore::KokoroAneModelStore(std::optional<std::filesystem::path> directory,
                                         KokoroAneComputeUnits computeUnits, KokoroAneVariant variant,
                                         std::shared_ptr<platform::Clock> clock)
    : logger_("KokoroAneModelStore"), directory_(std::move(directory)), computeUnits_(computeUnits),
      variant_(variant), clock_(std::move(clock)) {}

KokoroAneModelStore::~KokoroAneModelStore() = default;

void KokoroAneModelStore::loadIfNeeded() {
    {
        std::lock_guard lock(mutex_);
        // Testing the acoustic model is enough, because the vocabulary and folder are stored
        // together with it under one lock.
        if (!models_.empty() || singleGraph_) {
            return;
        }
    }
    const std::filesystem::path repo = KokoroAneResourceDownloader::ensureModels(variant_, directory_);
    std::map<KokoroAneStage, std::shared_ptr<platform::Model>> loaded;
    std::shared_ptr<platform::Model> graph;
    const std::string graphName(ModelNames::KokoroAne::singleGraph);
    // The bundle's presence alone selects the single graph; the stages are then not loaded, and
    // model() throws for each of them.
    if (HubFiles::exists(repo / graphName)) {
        logger_.info("Loading the KokoroAne single graph from " + repo.string() + "...");
        const auto start = std::chrono::steady_clock::now();
        platform::ModelConfiguration configuration;
        // The store's compute units apply per stage and are not consulted for the graph.
        configuration.computeUnits = platform::ComputeUnits::cpuOnly;
        graph = platform::Model::load(repo / graphName, configuration);
        logger_.info(fmt::format("  loaded {} in {:.0f} ms", graphName, millisecondsSince(start)));
    } else {
        // Fills a local map, so a stage that fails halfway leaves the fields untouched.
        loadStages(repo, loaded);
    }
    auto vocab = std::make_shared<const KokoroAneVocab>(
        KokoroAneVocab::load(repo / std::string(ModelNames::KokoroAne::vocab)));
    logger_.info("Loaded vocab (" + std::to_string(vocab->map().size()) + " entries)");
    {
        // Everything is published in one locked step, so no reader sees a model without its
        // vocabulary. The block must end before voicePack is called, since that takes the same
        // non-recursive mutex and reads repoDirectory_.
        std::lock_guard lock(mutex_);
        models_ = std::move(loaded);
        singleGraph_ = std::move(graph);
        vocab_ = std::move(vocab);
        repoDirectory_ = repo;
    }
    // Called to fill the cache; the returned pack is dropped. A later loadIfNeeded returns early
    // even if this throws, and the voice is then fetched when voicePack is next asked for it.
    voicePack(std::string(variant_.defaultVoice()));
}

void KokoroAneModelStore::loadStages(
    const std::filesystem::path& repo,
    std::map<KokoroAneStage, std::shared_ptr<platform::Model>>& loaded) const {
    logger_.info("Loading 7 KokoroAne CoreML models from " + repo.string() + "...");
    const auto start = std::chrono::steady_clock::now();
    for (KokoroAneStage stage : KokoroAneStage::allCases()) {
        const std::string bundleName(stage.bundleName());
        const std::filesystem::path bundle = repo / bundleName;
        // Checked first so that the error names the missing bundle.
        if (!HubFiles::exists(bundle)) {
            throw KokoroAneError::modelNotLoaded(bundleName);
        }
        platform::ModelConfiguration configuration;
        configuration.computeUnits = computeUnits_.forStage(stage);
        configuration.allowLowPrecisionAccumulationOnGPU = true;
        const auto stageStart = std::chrono::steady_clock::now();
        loaded[stage] = platform::Model::load(bundle, configuration);
        logger_.info(fmt::format("  loaded {} in {:.0f} ms", bundleName, millisecondsSince(stageStart)));
    }
    // The elapsed time is in milliseconds, so 2500 is logged as "2.50s".
    logger_.info(fmt::format("All 7 KokoroAne models loaded in {:.2f}s", millisecondsSince(start) / 1000.0));
}

// The pointer is copied under the lock, so the caller's model outlives a cleanup on another
// thread.
std::shared_ptr<platform::Model> KokoroAneModelStore::singleGraph() const {
    std::lock_guard lock(mutex_);
    return singleGraph_;
}

std::shared_ptr<platform::Model> KokoroAneModelStore::model(KokoroAneStage stage) const {
    std::lock_guard lock(mutex_);
    if (auto found = models_.find(stage); found != models_.end()) {
        return found->second;
    }
    // Also reached when the single graph is loaded, as models_ is empty then.
    throw KokoroAneError::modelNotLoaded(std::string(stage.bundleName()));
}

std::shared_ptr<const KokoroAneVocab> KokoroAneModelStore::vocabulary() const {
    std::lock_guard lock(mutex_);
    if (!vocab_) {
        throw KokoroAneError::modelNotLoaded(std::string(ModelNames::KokoroAne::vocab));
    }
    return vocab_;
}

// The folder is copied out under the lock so that the download and the parse can run without it.
// Should two threads load the same new voice, each returns its own pack and the cache keeps the
// one stored last.
std::shared_ptr<const KokoroAneVoicePack> KokoroAneModelStore::voicePack(const std::string& name) {
    std::filesystem::path repo;
    {
        std::lock_guard lock(mutex_);
        if (auto found = voicePacks_.find(name); found != voicePacks_.end()) {
            return found->second;
        }
        // Unset before the first load and again after cleanup.
        if (!repoDirectory_) {
            throw KokoroAneError::modelNotLoaded("voice pack (repo not initialized)");
        }
        repo = *repoDirectory_;
    }
    const std::filesystem::path file = KokoroAneResourceDownloader::ensureVoicePack(name, repo, variant_);
    auto pack = std::make_shared<const KokoroAneVoicePack>(KokoroAneVoicePack::load(file));
    {
        std::lock_guard lock(mutex_);
        voicePacks_[name] = pack;
    }
    logger_.info("Loaded voice pack '" + name + "'");
    return pack;
}

bool KokoroAneModelStore::isLoaded() const {
    std::lock_guard lock(mutex_);
    // Voices do not count: a store whose default voice failed still reports itself loaded.
    return (singleGraph_ || models_.size() == KokoroAneStage::allCases().size()) && vocab_ != nullptr;
}

std::optional<std::filesystem::path> KokoroAneModelStore::currentRepoDirectory() const {
    std::lock_guard lock(mutex_);
    return repoDirectory_;
}

// Builds the converter from a required dictionary and two optional parts, caches it and returns a
// copy. The variant check can follow the cache lookup because only a Mandarin store ever fills
// that cache.
MandarinG2P KokoroAneModelStore::mandarinG2PPipeline() {
    {
        std::lock_guard lock(mutex_);
        if (mandarinG2P_) {
            return *mandarinG2P_;
        }
    }
    if (variant_ != KokoroAneVariant::mandarin) {
        throw KokoroAneError::inputProcessingFailed("Mandarin G2P requested on a non-mandarin store");
    }
    const std::optional<std::filesystem::path> repo = currentRepoDirectory();
    if (!repo) {
        throw KokoroAneError::modelNotLoaded("Mandarin G2P (repo not initialized)");
    }
    MandarinPinyinDict dict = KokoroAneResourceDownloader::loadMandarinDictionary(*repo);
    // The counts are taken now because the dictionary is moved into the converter before they are
    // logged.
    const std::size_t phraseCount = dict.phrases().size();
    const std::size_t singleCount = dict.singles().size();

    std::optional<MandarinJiebaHmm> jieba;
    // No folder means no segmenter. The try covers only the parsing, so bad tables cost the HMM
    // segmentation and not the whole converter.
    if (const auto jiebaFolder = KokoroAneResourceDownloader::ensureMandarinJiebaHmm(*repo)) {
        try {
            MandarinJiebaHmmTables tables = MandarinJiebaHmmTables::load(*jiebaFolder);
            logger_.info("Loaded jieba HMM tables (emit chars=" + std::to_string(tables.emit().size()) + ")");
            jieba.emplace(std::move(tables));
        } catch (const std::exception&) {
            logger_.warning("Jieba HMM tables failed to parse (" + caughtDescription() +
                            "); HMM segmentation disabled.");
        }
    }
    std::shared_ptr<MandarinG2pwModel> g2pw = loadG2pwIfAvailable(*repo);
    // Read before the moves below: a moved-from shared pointer is null, and the log would report
    // g2pW as off.
    const bool withJieba = jieba.has_value();
    const bool withG2pw = g2pw != nullptr;
    MandarinG2P converter(std::move(dict), std::move(jieba), std::move(g2pw));
    {
        // Applying the custom lexicon and storing the converter under one lock closes the gap with
        // setMandarinCustomLexicon: that call either came earlier, and its lexicon is read here,
        // or comes later and finds the stored converter to update.
        std::lock_guard lock(mutex_);
        converter.setCustomLexicon(mandarinCustomLexicon_);
        mandarinG2P_ = converter;
    }
    logger_.info("Loaded Mandarin G2P (phrases=" + std::to_string(phraseCount) +
                 ", singles=" + std::to_string(singleCount) + ", jieba=" + (withJieba ? "true" : "false") +
                 ", g2pw=" + (withG2pw ? "on" : "off") + ")");
    return converter;
}

// Null stands for "no g2pW", whether the folder is unavailable or the tokenizer, catalogue or
// model fails to load; the Mandarin converter is then built without it.
std::shared_ptr<MandarinG2pwModel>
KokoroAneModelStore::loadG2pwIfAvailable(const std::filesystem::path& repoDirectory) const {
    const std::optional<std::filesystem::path> folder =
        KokoroAneResourceDownloader::ensureMandarinG2pw(repoDirectory);
    if (!folder) {
        return nullptr;
    }
    try {
        MandarinBertTokenizer tokenizer =
            MandarinBertTokenizer::load(*folder / std::string(K::g2pwVocabFile));
        MandarinPolyphoneCatalog catalog =
            MandarinPolyphoneCatalog::load(*folder / std::string(K::g2pwPolyphonicCharsFile));
        platform::ModelConfiguration configuration;
        // Fixed here; the store's per-stage compute units do not apply to this model.
        configuration.computeUnits = platform::ComputeUnits::cpuAndNeuralEngine;
        std::shared_ptr<platform::Model> model =
            platform::Model::load(*folder / std::string(K::g2pwModelBundle), configuration);
        return std::make_shared<MandarinG2pwModel>(std::move(model), std::move(tokenizer), std::move(catalog),
                                                   512);
    } catch (const std::exception&) {
        logger_.info("g2pW load failed (" + caughtDescription() + ") \u2014 Mandarin G2P will run dict-only");
        return nullptr;
    }
}

std::shared_ptr<JapaneseG2P> KokoroAneModelStore::japaneseG2PPipeline() {
    {
        std::lock_guard lock(mutex_);
        if (japaneseG2P_) {
            return japaneseG2P_;
        }
    }
    if (variant_ != KokoroAneVariant::japanese) {
        throw KokoroAneError::inputProcessingFailed("Japanese G2P requested on a non-japanese store");
    }
    // The dictionaries need no loaded models: the repository folder is derived when no load set it.
    const std::filesystem::path repo = currentRepoDirectory().value_or(
        KokoroAneResourceDownloader::repositoryDirectory(variant_, directory_));
    const std::filesystem::path dictionaries = KokoroAneResourceDownloader::ensureJapaneseG2P(repo);
    auto converter = std::make_shared<JapaneseG2P>(dictionaries);
    {
        std::lock_guard lock(mutex_);
        japaneseG2P_ = converter;
    }
    logger_.info("Loaded Japanese G2P (MeCab + Cutlet)");
    return converter;
}

std::shared_ptr<FrenchG2P> KokoroAneModelStore::frenchG2PPipeline() {
    {
        std::lock_guard lock(mutex_);
        if (frenchG2P_) {
            return frenchG2P_;
        }
    }
    if (variant_ != KokoroAneVariant::french) {
        throw KokoroAneError::inputProcessingFailed("French G2P requested on a non-french store");
    }
    KokoroAneLexicon lexicon = checkedLexicon(K::frenchLexiconCacheFile);
    // Taken before the lexicon is moved into the converter.
    const std::size_t entries = lexicon.lower().size();
    // The fallback captures nothing of the store, so the converter can outlive it. The
    // multilingual assets are asked for only when the fallback runs, not while the converter is
    // being built.
    auto converter = std::make_shared<FrenchG2P>(std::move(lexicon), [](const std::string& word) {
        KokoroAneResourceDownloader::ensureMultilingualG2PAssets(std::nullopt);
        const auto pieces = MultilingualG2PModel::shared().phonemize(word, MultilingualG2PLanguage::french);
        // An absent result is passed on as no pronunciation, distinct from an empty list of
        // pieces, which gives an empty string.
        if (!pieces) {
            return std::optional<std::string>();
        }
        std::string joined;
        // Pieces are joined without a separator: "a" and "b" give "ab".
        for (const std::string& piece : *pieces) {
            joined += piece;
        }
        return std::optional<std::string>(std::move(joined));
    });
    {
        std::lock_guard lock(mutex_);
        frenchG2P_ = converter;
    }
    logger_.info("Loaded French G2P (" + std::to_string(entries) + " lexicon entries)");
    return converter;
}

// Serves a copy of the cached lexicon, or tries to load it unless a recent failure still holds
// that back. The empty lexicon returned on failure is not cached, so a later call can still obtain
// the real one.
KokoroAneLexicon KokoroAneModelStore::spanishLexicon() {
    {
        std::lock_guard lock(mutex_);
        if (spanishLexiconCache_) {
            return *spanishLexiconCache_;
        }
        // After a failure at 100 s the retry time is 400 s: a call at 399 s gets the empty
        // lexicon, one at 400 s tries again. A cached lexicon is found first, so an old retry time
        // no longer matters after a success.
        if (spanishLexiconRetryAfter_ && clock_->now() < *spanishLexiconRetryAfter_) {
            return KokoroAneLexicon::empty();
        }
    }
    try {
        KokoroAneLexicon lexicon = checkedLexicon(K::spanishLexiconCacheFile);
        {
            std::lock_guard lock(mutex_);
            spanishLexiconCache_ = lexicon;
        }
        logger_.info("Loaded Spanish lexicon (" + std::to_string(lexicon.lower().size()) + " exceptions)");
        return lexicon;
    } catch (const std::exception&) {
        logger_.warning("Spanish lexicon unavailable (" + caughtDescription() +
                        "); using spelling rules only");
        // The locks taken inside the try are already released when the handler runs, so taking the
        // mutex again cannot deadlock.
        std::lock_guard lock(mutex_);
        spanishLexiconRetryAfter_ = clock_->now() + std::chrono::seconds(300);
        return KokoroAneLexicon::empty();
    }
}

void KokoroAneModelStore::setMandarinCustomLexicon(MandarinCustomLexicon lexicon) {
    std::lock_guard lock(mutex_);
    // Kept in the field even when no converter exists yet, so that one built later picks it up.
    mandarinCustomLexicon_ = std::move(lexicon);
    if (mandarinG2P_) {
        mandarinG2P_->setCustomLexicon(mandarinCustomLexicon_);
    }
}

// Clears everything under one lock, so no other call sees a half-emptied store. Objects already
// handed out as shared pointers live on with their holders.
void KokoroAneModelStore::cleanup() {
    std::lock_guard lock(mutex_);
    models_.clear();
    singleGraph_.reset();
    voicePacks_.clear();
    vocab_.reset();
    // From here voices and the Mandarin converter throw until the next loadIfNeeded.
    repoDirectory_.reset();
    mandarinG2P_.reset();
    japaneseG2P_.reset();
    frenchG2P_.reset();
    spanishLexiconCache_.reset();
    // Ends the waiting time too, so the next call for the Spanish lexicon tries at once.
    spanishLexiconRetryAfter_.reset();
}

} // namespace sonqua
