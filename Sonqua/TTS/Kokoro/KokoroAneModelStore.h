#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Concurrency/Clock.h"
#include "Sonqua/G2P/Mandarin/MandarinCustomLexicon.h"
#include "Sonqua/G2P/Mandarin/MandarinG2P.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Speech/KokoroAneLexicon.h"
#include "Sonqua/Shared/Speech/KokoroAneVariant.h"
#include "Sonqua/TTS/Kokoro/KokoroAneComputeUnits.h"
#include "Sonqua/TTS/Kokoro/KokoroAneStageModels.h"
#include "Sonqua/TTS/Kokoro/KokoroAneVocab.h"
#include "Sonqua/TTS/Kokoro/KokoroAneVoicePack.h"

namespace sonqua {

class FrenchG2P;
class JapaneseG2P;
class MandarinG2pwModel;

// What one Kokoro engine of one variant keeps for its life: the acoustic model (the seven stage models,
// or the single graph where the model folder holds that bundle), the vocabulary, the voices used so far
// and the Mandarin, Japanese and French front ends and Spanish lexicon, each made on first use from files
// the resource downloader puts in place. Thread-safe; one lock guards the fields
// and is never held across a download, a load or a prediction, so two first uses may both do the work
// (the later result stays). A load is committed only once it has wholly succeeded.
class KokoroAneModelStore : public KokoroAneStageModels {
public:
    KokoroAneModelStore(std::optional<std::filesystem::path> directory, KokoroAneComputeUnits computeUnits,
                        KokoroAneVariant variant,
                        std::shared_ptr<platform::Clock> clock = platform::SystemClock::shared());
    ~KokoroAneModelStore() override;

    // Downloads as needed and loads the acoustic model and vocabulary, then the variant's default voice.
    // Returns at once when loaded. A failure before the voice leaves the store as it was; a failing
    // default voice is thrown with the models kept.
    void loadIfNeeded();
    // modelNotLoaded with the bundle name when not loaded.
    std::shared_ptr<platform::Model> model(KokoroAneStage stage) const override;
    // The single graph when it is the acoustic model loaded; null otherwise (the stages, or nothing yet).
    std::shared_ptr<platform::Model> singleGraph() const;
    // modelNotLoaded "vocab.json" when not loaded.
    std::shared_ptr<const KokoroAneVocab> vocabulary() const;
    // The voice's pack, fetched and loaded once per name as asked; modelNotLoaded before a load.
    std::shared_ptr<const KokoroAneVoicePack> voicePack(const std::string& name);
    // The acoustic model (all seven stage models, or the single graph) and the vocabulary.
    bool isLoaded() const;

    // The Mandarin converter, with the jieba segmenter and g2pW model when they can be had. Mandarin
    // stores only, after a load.
    MandarinG2P mandarinG2PPipeline();
    // Japanese stores only; needs no loaded models.
    std::shared_ptr<JapaneseG2P> japaneseG2PPipeline();
    // French stores only; words the lexicon lacks go to the multilingual G2P model.
    std::shared_ptr<FrenchG2P> frenchG2PPipeline();
    // Never fails: after a failure the empty lexicon, with no new attempt for 300 s.
    KokoroAneLexicon spanishLexicon();
    // Also pushed into a Mandarin converter already made, without rebuilding it.
    void setMandarinCustomLexicon(MandarinCustomLexicon lexicon);
    // Drops everything loaded; the custom lexicon and the settings stay.
    void cleanup();

    KokoroAneVariant variant() const { return variant_; }

private:
    // The seven stages of `repo`, each a model of `loaded`; modelNotLoaded naming a missing bundle.
    void loadStages(const std::filesystem::path& repo,
                    std::map<KokoroAneStage, std::shared_ptr<platform::Model>>& loaded) const;
    std::shared_ptr<MandarinG2pwModel> loadG2pwIfAvailable(const std::filesystem::path& repoDirectory) const;
    std::optional<std::filesystem::path> currentRepoDirectory() const;

    const AppLogger logger_;
    const std::optional<std::filesystem::path> directory_;
    const KokoroAneComputeUnits computeUnits_;
    const KokoroAneVariant variant_;
    const std::shared_ptr<platform::Clock> clock_;

    mutable std::mutex mutex_;
    std::map<KokoroAneStage, std::shared_ptr<platform::Model>> models_;
    std::shared_ptr<platform::Model> singleGraph_;
    std::shared_ptr<const KokoroAneVocab> vocab_;
    std::map<std::string, std::shared_ptr<const KokoroAneVoicePack>> voicePacks_;
    std::optional<std::filesystem::path> repoDirectory_;
    std::optional<MandarinG2P> mandarinG2P_;
    std::shared_ptr<JapaneseG2P> japaneseG2P_;
    std::shared_ptr<FrenchG2P> frenchG2P_;
    std::optional<KokoroAneLexicon> spanishLexiconCache_;
    std::optional<platform::Clock::TimePoint> spanishLexiconRetryAfter_;
    MandarinCustomLexicon mandarinCustomLexicon_;
};

} // namespace sonqua
