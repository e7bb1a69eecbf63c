#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Core/Model/Transcription.h"
#include "Core/Model/VocabularyEntry.h"
#include "Core/Speech/ModelDownloadNotice.h"
#include "Core/Speech/SpeechCache.h"
#include "Platform/Concurrency/AsyncStream.h"
#include "Platform/Foundation/Error.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"

namespace sonqua {
struct CtcModels;
struct DownloadContext;
} // namespace sonqua

namespace tamsel {

class VocabularyBooster;

// The one object of the process that turns 16 kHz mono audio into text on the device. It prepares the
// recognizer on demand (files, load, warm-up) and publishes how far that got; it runs one recognition
// at a time, interactive requests before background ones, and boosts the user's vocabulary when a
// booster is ready. Every operation is a blocking, thread-safe call.
class SpeechEngine {
public:
    // How far the recognizer's preparation has come.
    class Readiness {
    public:
        struct Missing {
            friend bool operator==(const Missing&, const Missing&) = default;
        };
        // Model files are being examined and fetched; the fraction of the download, 0 to 1.
        struct Downloading {
            double fraction = 0;
            friend bool operator==(const Downloading&, const Downloading&) = default;
        };
        // The files are present; the models are being loaded and warmed up.
        struct Warming {
            friend bool operator==(const Warming&, const Warming&) = default;
        };
        struct Ready {
            // Why the full-precision setting's graphs could not be had, where it asked for them: the int8
            // set runs instead.
            std::optional<std::string> fullPrecisionUnavailable;
            friend bool operator==(const Ready&, const Ready&) = default;
        };
        // The last preparation failed with this description.
        struct Failed {
            std::string message;
            // Whether the model's files could not be had; false where they are there but cannot run (the
            // model runtime cannot be opened, say). Not part of the keyed form.
            bool downloadFailed = true;
            friend bool operator==(const Failed&, const Failed&) = default;
        };
        using Value = std::variant<Missing, Downloading, Warming, Ready, Failed>;

        Readiness() : value_(Missing{}) {}
        template <typename Case>
        requires std::is_constructible_v<Value, Case> Readiness(Case value) : value_(std::move(value)) {}

        const Value& value() const { return value_; }
        template <class T> const T* get() const { return std::get_if<T>(&value_); }
        // "missing", "downloading", ...: the key of the encoded form.
        std::string_view caseName() const;

        friend bool operator==(const Readiness&, const Readiness&) = default;

    private:
        Value value_;
    };

    // Dictation asks at interactive priority, meeting transcription at background priority.
    enum class Priority { interactive, background };

    // Whether recognitions are being boosted toward the user's vocabulary.
    class VocabularyReadiness {
    public:
        enum class Case { disabled, loadingModel, loadingSession, ready, failed };
        using enum Case;

        constexpr VocabularyReadiness(Case value) : value_(value) {}
        static std::optional<VocabularyReadiness> fromRawValue(std::string_view rawValue);

        constexpr Case value() const { return value_; }
        std::string_view rawValue() const;

        friend constexpr bool operator==(VocabularyReadiness, VocabularyReadiness) = default;

    private:
        Case value_;
    };

    // A substitute recognizer: samples to their transcription; it may throw.
    using Inference = std::function<Transcription(const std::vector<float>& samples)>;

    // How the recognizer-backed engine fetches and loads its models, off its lock: the model runtime's
    // check before anything is fetched (ModelStore::requireModelRuntime), the speech files
    // (ModelStore::prepareSpeechCache), the CTC models of vocabulary boosting
    // (ModelStore::loadVocabularyModels) and a booster from them (VocabularyBooster's constructor).
    // Each may throw; downloads report to the progress handler, from 0 to 1, and end when the context's
    // stop is requested. Tests replace them. Without loadVocabularyModels (a model set with no CTC models)
    // vocabulary boosting stays disabled.
    struct ModelAccess {
        std::function<void()> requireRuntime;
        std::function<SpeechCache(const std::filesystem::path& modelsDirectory,
                                  const sonqua::DownloadProgressHandler& progressHandler,
                                  const sonqua::DownloadContext& context)>
            prepareSpeechCache;
        std::function<sonqua::CtcModels(const sonqua::DownloadProgressHandler& progressHandler,
                                        const sonqua::DownloadContext& context)>
            loadVocabularyModels;
        std::function<std::shared_ptr<const VocabularyBooster>(const std::vector<VocabularyEntry>& entries,
                                                               const sonqua::CtcModels& models)>
            makeBooster;

        static ModelAccess standard();
    };

    // The engine of the process, created on first use; the model pins are in place before it exists.
    static SpeechEngine& shared();

    // The recognizer-backed engine, as shared() makes it: the model pins are applied first. The process
    // uses shared(); tests make their own.
    SpeechEngine();
    // The recognizer-backed engine with other model access, for tests.
    explicit SpeechEngine(ModelAccess modelAccess);
    // An engine that recognizes with `inference` and never touches the model hub: ensureReady() only
    // publishes ready and vocabulary boosting stays disabled.
    explicit SpeechEngine(Inference inference);
    // Closes the engine.
    virtual ~SpeechEngine();

    SpeechEngine(const SpeechEngine&) = delete;
    SpeechEngine& operator=(const SpeechEngine&) = delete;

    // Ends its work, for the end of the process, whose statics a preparation still running would use
    // after they are gone: a preparation under way is cancelled (a download at once, a load at its next
    // check) and waited for, as is the vocabulary work; its callers get its error; every readiness and
    // keyword model stream it handed out finishes, and a preparation asked for later fails with
    // platform::CancellationError.
    void close();

    // A new unbounded stream: first the current readiness, then every later change in order.
    virtual platform::AsyncStream<Readiness> readiness();
    virtual VocabularyReadiness vocabularyReadiness();
    // The whole list; booster work starts in the background and never blocks the caller. A list with terms
    // fetches the keyword model when it is not loaded and no load is under way (after a failure, too).
    virtual void updateVocabulary(std::vector<VocabularyEntry> entries);
    // A new unbounded stream: where the keyword model stands now, then each change: its download's
    // progress paced for the main thread, the cause in the app's words when its load fails, nothing once
    // it is loaded or when the list has no terms.
    virtual platform::AsyncStream<ModelDownloadNotice> keywordModelDownload();
    // Fetches the keyword model again after its load failed, while the list has terms; does nothing
    // otherwise. Never blocks.
    virtual void retryKeywordModel();
    // Returns once the recognizer is ready; throws the preparation's error. All callers share one
    // preparation, which runs to its end even when a caller stops waiting.
    virtual void ensureReady();
    // Recognizes 16 kHz mono samples; prepares the recognizer first when there is none. Throws the
    // preparation's error, SpeechEngine::Error::notReady or the recognizer's error.
    virtual Transcription transcribe(std::vector<float> samples, Priority priority);
    // Background callers waiting for admission, and admitted background requests (at most 8).
    virtual std::size_t backgroundRoomWaiterCount();
    virtual std::size_t admittedBackgroundRequestCount();

    // The engine's error.
    class Error : public platform::Error {
    public:
        // No recognizer and no injected inference when a request ran.
        static Error notReady();

    private:
        explicit Error(const std::string& description) : platform::Error(description) {}
    };

    // The recognized words carried over to a rescored text: unchanged words keep their times, each run of
    // replaced words shares its time span evenly among the words that replace it. Nothing when the text
    // has no words, nothing changed, or a change only adds or only drops words.
    static std::optional<std::vector<Word>> boostedWords(const std::vector<Word>& words,
                                                         std::string_view text);

    // Background requests admitted at once.
    static constexpr std::size_t maxAdmittedBackgroundRequests = 8;

    struct State;

private:
    std::unique_ptr<State> state_;
};

// The keyed form: {"downloading":{"_0":0.4}}, {"ready":{}}. Reading an object with none or several
// of the case keys throws DecodingError("Invalid number of keys found, expected one.").
void to_json(nlohmann::ordered_json& json, const SpeechEngine::Readiness& readiness);
void from_json(const nlohmann::json& json, SpeechEngine::Readiness& readiness);
// The raw value string.
void to_json(nlohmann::ordered_json& json, SpeechEngine::VocabularyReadiness readiness);
void from_json(const nlohmann::json& json, SpeechEngine::VocabularyReadiness& readiness);

} // namespace tamsel
