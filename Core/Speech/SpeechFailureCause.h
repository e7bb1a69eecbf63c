#pragma once

#include <chrono>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tamsel {

// What stopped a model from getting ready, said in the app's words for the one who waits for it: the hub
// refusing the repository (with its HTTP status, that a later try may work and when the app tries), the hub
// not serving it (HTTP 404), the computer offline (and that the download resumes when the network is back),
// a transfer that failed over the hub's answer (a redirect loop, say), a full disk (how much the model needs,
// and where), a file that arrived damaged (which, and that it is fetched again), or the model runtime's own
// text of how to install it, without the bundle that found it missing. Anything else is the error's own
// description.
struct SpeechFailureCause {
    SpeechFailureCause() = delete;

    // The models the texts speak of, as a sentence names them after its first word.
    static constexpr std::string_view speechModel = "the speech model";
    static constexpr std::string_view speakerModel = "the model that labels speakers";
    static constexpr std::string_view vocabularyModel = "the model that spells your words";
    static constexpr std::string_view voiceActivityModel = "the model that finds speech in meetings";

    // `repository`: the hub repository the model comes from; `modelsFolder`: where it is kept;
    // `modelBytes`: its size in all, 0 where it is not known; `model`: the model, as the constants above
    // name one.
    static std::string describe(const std::exception_ptr& error, std::string_view repository,
                                const std::filesystem::path& modelsFolder, std::int64_t modelBytes,
                                std::string_view model = speechModel);

    // Whether `error` kept the model's files from being had, as opposed to files that are there but cannot
    // run (the model runtime cannot be opened, or refuses a graph).
    static bool isDownloadFailure(const std::exception_ptr& error);
    // Whether the hub answered that it does not serve the model's files (HTTP 404).
    static bool isNotServed(const std::exception_ptr& error);
    // Where the hub answered that it does not serve the model, the wait before the app asks it again by
    // itself after the `failures`-th failure in a row: half an hour, doubling to eight hours. That answer
    // is no passing fault, so no network change or wake asks sooner. Nothing for any other failure.
    static std::optional<std::chrono::seconds> notServedWait(const std::exception_ptr& error, int failures);

    // What asks the hub sooner than the wait, for each model, as a clause after "sooner when".
    static constexpr std::string_view soonerForSpeech = "you dictate or press Try again";
    static constexpr std::string_view soonerForSpeakerLabels =
        "a meeting needs the model or you press Try again";
    static constexpr std::string_view soonerForVocabulary = "your vocabulary changes";
    static constexpr std::string_view soonerForVoiceActivity = "the app starts again";
    // `cause` of a model the hub does not serve, saying when the app asks again by itself, `wait` from now
    // in the user's time of day, and what asks sooner.
    static std::string asksAgainAt(std::string cause, std::chrono::seconds wait, std::string_view sooner);

    // `cause` after the `failures`-th failure in a row: from the second on it adds " Tried N times.", so
    // that a retry that failed again says so; a cause that does not end a sentence gets its full stop.
    static std::string afterFailures(std::string cause, int failures);
};

} // namespace tamsel
