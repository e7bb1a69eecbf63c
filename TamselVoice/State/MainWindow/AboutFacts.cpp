/*
 * Builds the about page's texts from the bundle, the model catalogue and the recognizer's state.
 * Texts that stay the same for the whole process are built on first use in function-local statics
 * and returned by reference; those that depend on arguments are built anew on each call. The model
 * rows go through runningModel(), so they name what runs on this platform and not merely what the
 * catalogue lists.
 */
#include "TamselVoice/State/MainWindow/AboutFacts.h"

#include <system_error>

#include "Core/Speech/ModelStore.h"
#include "Platform/Text/RelativeDateText.h"
#include "Sonqua/Shared/Catalogue/LinuxModelSet.h"
#include "Sonqua/Shared/Catalogue/ModelSet.h"

namespace tamsel::app {

std::string AboutFacts::version(const std::optional<std::string>& shortVersion,
                                const std::optional<std::string>& buildVersion) {
    // Each part falls back by itself: a short version of 1.4 without a build number gives "Version
    // 1.4 (?)".
    return "Version " + shortVersion.value_or("?") + " (" + buildVersion.value_or("?") + ")";
}

const std::string& AboutFacts::mainVersion() {
    // Initialisation of a local static is thread-safe and happens once, and the reference stays
    // valid for the callers.
    static const std::string text = [] {
        const platform::Bundle& bundle = platform::Bundle::main();
        return version(bundle.shortVersion(), bundle.buildVersion());
    }();
    return text;
}

namespace {

// The model that runs here in place of `repo`: its export's name where one stands in, the catalogue's
// own otherwise; none where nothing runs it.
std::optional<std::string> runningModel(sonqua::Repo repo, std::string_view catalogueName) {
    // Must come before the name lookup: otherwise the fallback to catalogueName would name a model
    // that does not run here.
    if (!sonqua::ModelSet::runsHere(repo)) {
        return std::nullopt;
    }
    return sonqua::ModelSet::exportedModelName(repo).value_or(std::string(catalogueName));
}

} // namespace

const std::vector<AboutFacts::Group>& AboutFacts::groups() {
    // The model choices are read on the first call only; a later change to them does not alter
    // these rows.
    static const std::vector<Group> fixed = [] {
        const std::string recognizer =
            runningModel(ModelStore::speechRepo(), "Parakeet Ultra, by Moondream").value_or("none on Linux");
        // The CTC model boosting runs here: the catalogue's 110M, or the 0.6B export that stands in for it.
        const std::optional<std::string> ctc =
            runningModel(ModelStore::vocabularyVariant().repo(), "Parakeet CTC 110M");
        // The optional is kept until here because the added words make sense only after a model's
        // name.
        const std::string vocabulary = ctc ? *ctc + ", once you add a word" : "not on Linux";
        return std::vector<Group>{
            {"laptopcomputer",
             "On this computer",
             "nothing leaves",
             {{"Speech recognition", recognizer},
              {"Speaker labels", "Nemotron 3 Diarization"},
              {"Speech detection", "Silero VAD"},
              {"Vocabulary", vocabulary}}},
            {"cloud",
             "Through our server",
             "used once, never stored",
             {{"Dictation cleanup", "your words and the text near your cursor"},
              {"Meeting notes", "the transcript and your notes"},
              {"Answers", "only the matching passages"}}},
        };
    }();
    return fixed;
}

std::optional<std::string> AboutFacts::speechRecognitionNote(const SpeechReadiness& readiness) {
    // Null in any state but ready, so the cause is read only once the recognizer has settled.
    const auto* ready = readiness.get<SpeechReadiness::Ready>();
    if (!ready || !ready->fullPrecisionUnavailable) {
        return std::nullopt;
    }
    std::string_view cause = *ready->fullPrecisionUnavailable;
    // Drops one closing full stop, since the sentence goes on: "Out of memory." becomes "Full
    // precision unavailable: Out of memory; using the int8 model."
    if (cause.ends_with('.')) {
        cause.remove_suffix(1);
    }
    return "Full precision unavailable: " + std::string(cause) + "; using the int8 model.";
}

const std::string& AboutFacts::credits() {
    static const std::string text =
        "Tamsel Voice is built with Sonqua by Ravensk, with SQLite, Qt, ICU and FFmpeg. "
        "The speech models are by NVIDIA, Moondream and Silero, converted by Ravensk.";
    return text;
}

const std::string& AboutFacts::modelCredits() {
    static const std::string text = [] {
        std::string credits = "On Linux the speech models are";
        const auto entries = sonqua::LinuxModelSet::entries();
        for (std::size_t index = 0; index < entries.size(); ++index) {
            const sonqua::LinuxModelEntry& entry = entries[index];
            // Index 0 is tested first so that a lone entry gets no "and": two entries read "A and
            // B", three read "A; B and C".
            credits += index == 0 ? " " : (index + 1 == entries.size() ? " and " : "; ");
            credits += std::string(entry.credit) + " (" + std::string(entry.licence) + ", huggingface.co/" +
                       std::string(entry.repository) + ")";
        }
        return credits + ", run as published. CC-BY-4.0: creativecommons.org/licenses/by/4.0.";
    }();
    return text;
}

std::string AboutFacts::lastChecked(const platform::Date& check, const platform::Date& now) {
    return "Last checked " + platform::relativeDateText(check, now);
}

std::optional<std::filesystem::path>
AboutFacts::acknowledgements(const std::filesystem::path& bundleDirectory) {
    // An empty path has an empty parent, so the lookup would otherwise run relative to the working
    // directory.
    if (bundleDirectory.empty()) {
        return std::nullopt;
    }
    // parent_path() drops the last component: /opt/voice/bin leads to /opt/voice/share. With a
    // trailing slash it would drop only the slash and stay in bin.
    std::filesystem::path file =
        bundleDirectory.parent_path() / "share" / "TamselVoice" / "Acknowledgements.txt";
    // With an error code the check does not throw; a path that cannot be examined counts as
    // absent.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        return std::nullopt;
    }
    return file;
}

} // namespace tamsel::app
